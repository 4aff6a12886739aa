"""The one-off steps that make a sandbox private: mounts, loopback, hosts file, test CA, HOME.

Each step runs inside the sandbox's own mount and network namespaces, so nothing here
changes the machine outside them.
"""

import os
import socket
import subprocess
from dataclasses import dataclass

SYSTEM_CA_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"
XKB_COMPILED_DIR = "/var/lib/xkb"
OPENED_SCHEMES = ("http", "https", "mailto", "tel")
# Local files that an opener must not be handed: the recorder handles these too, so that a test
# sees a file address that got through instead of GIO failing quietly for want of a handler.
OPENED_FILE_TYPES = ("text/plain", "text/html", "inode/directory", "application/octet-stream",
                     "application/x-executable", "application/x-shellscript", "image/png")


class SandboxError(Exception):
    pass


def run(command, **options):
    result = subprocess.run(command, capture_output=True, text=True, timeout=30, **options)
    if result.returncode != 0:
        raise SandboxError(f"{' '.join(command)} failed ({result.returncode}): "
                           f"{result.stderr.strip() or result.stdout.strip()}")
    return result.stdout


def bind_mount(source, target):
    run(["mount", "--bind", source, target])


def mount_tmpfs(target, mode="1777"):
    run(["mount", "-t", "tmpfs", "-o", f"mode={mode}", "tmpfs", target])


def top_level_under_tmp(path):
    """/tmp/a for /tmp/a/b/c; None for a path outside /tmp."""
    parts = os.path.abspath(path).split("/")
    return "/".join(parts[:3]) if len(parts) > 2 and parts[1] == "tmp" and parts[2] else None


def make_private_mounts(state_dir, used_paths=()):
    """A private /tmp (and so /tmp/.X11-unix and the X lock files) and a private folder of
    compiled keymaps: parallel X servers clash on both. Folders of the caller's that live
    under /tmp (a checkout, a build folder, the state folder) stay reachable where they are."""
    kept = sorted({top for top in map(top_level_under_tmp, [state_dir, *used_paths])
                   if top and os.path.exists(top)})
    # Held open across the new /tmp, whose mount hides the old paths.
    handles = [(path, os.open(path, os.O_PATH)) for path in kept]
    mount_tmpfs("/tmp")
    for path, handle in handles:
        if os.path.isdir(f"/proc/{os.getpid()}/fd/{handle}"):
            os.makedirs(path, exist_ok=True)
        else:
            open(path, "a").close()
        # Taken as it stands: resolved, the link would name the new, empty folder.
        run(["mount", "--no-canonicalize", "--bind", f"/proc/{os.getpid()}/fd/{handle}", path])
        os.close(handle)
    os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
    os.chmod("/tmp/.X11-unix", 0o1777)
    if os.path.isdir(XKB_COMPILED_DIR):
        mount_tmpfs(XKB_COMPILED_DIR, mode="0755")


def host_display_environment():
    """The caller's X display. Its socket in /tmp/.X11-unix is a file, so it is reachable from
    the private network; a display over TCP (ssh forwarding) is not."""
    display = os.environ["DISPLAY"]
    if not display.startswith(":"):
        raise SandboxError(f"DISPLAY={display} is reached over the network, which the sandbox "
                           "does not have; use a local display")
    xauthority = os.environ.get("XAUTHORITY") or os.path.expanduser("~/.Xauthority")
    environment = {"DISPLAY": display}
    if os.path.exists(xauthority):
        environment["XAUTHORITY"] = xauthority
    return environment


def bring_up_loopback():
    """GLib looks names up with AI_ADDRCONFIG, which ignores 127.0.0.1: without a second
    IPv4 address no name resolves, so 127.0.0.2 joins it."""
    run(["ip", "link", "set", "lo", "up"])
    run(["ip", "addr", "add", "127.0.0.2/8", "dev", "lo"])


def install_hosts_file(state_dir, host_names):
    etc = os.path.join(state_dir, "etc")
    os.makedirs(etc, exist_ok=True)
    path = os.path.join(etc, "hosts")
    with open(path, "w") as hosts:
        hosts.write(f"127.0.0.1 localhost {socket.gethostname()}\n::1 localhost\n")
        for name in host_names:
            hosts.write(f"127.0.0.1 {name}\n")
    bind_mount(path, "/etc/hosts")


@dataclass
class TestTls:
    ca_certificate: str
    server_certificate: str
    server_key: str


def install_test_ca(state_dir, host_names):
    """Makes a CA and a server certificate for the hosts, and trusts the CA through a private
    copy of the system bundle, which GnuTLS (WebKitGTK's TLS) and libcurl both read."""
    tls_dir = os.path.join(state_dir, "tls")
    os.makedirs(tls_dir, exist_ok=True)
    ca_key = os.path.join(tls_dir, "ca.key")
    ca_certificate = os.path.join(tls_dir, "ca.pem")
    server_key = os.path.join(tls_dir, "server.key")
    server_request = os.path.join(tls_dir, "server.csr")
    server_certificate = os.path.join(tls_dir, "server.pem")
    extensions = os.path.join(tls_dir, "server.ext")

    run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
         "-nodes", "-keyout", ca_key, "-out", ca_certificate, "-days", "2",
         "-subj", "/CN=Velmor sandbox test CA",
         "-addext", "basicConstraints=critical,CA:TRUE",
         "-addext", "keyUsage=critical,keyCertSign,cRLSign"])
    run(["openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
         "-keyout", server_key, "-out", server_request, "-subj", f"/CN={host_names[0]}"])
    alt_names = ",".join(f"DNS:{name}" for name in host_names)
    with open(extensions, "w") as file:
        file.write("basicConstraints=critical,CA:FALSE\n"
                   "keyUsage=critical,digitalSignature\n"
                   "extendedKeyUsage=serverAuth\n"
                   f"subjectAltName={alt_names}\n")
    run(["openssl", "x509", "-req", "-in", server_request, "-CA", ca_certificate,
         "-CAkey", ca_key, "-CAcreateserial", "-out", server_certificate, "-days", "2",
         "-extfile", extensions])

    bundle = os.path.join(state_dir, "etc", "ca-certificates.crt")
    with open(bundle, "w") as output:
        with open(SYSTEM_CA_BUNDLE) as system:
            output.write(system.read())
        with open(ca_certificate) as test_ca:
            output.write("\n" + test_ca.read())
    bind_mount(bundle, SYSTEM_CA_BUNDLE)
    return TestTls(ca_certificate, server_certificate, server_key)


def make_home(state_dir, support_dir):
    """A fresh HOME with XDG folders, and the recording default handler registered for the
    address schemes that the client hands to the system. Returns the command's environment."""
    home = os.path.join(state_dir, "home")
    folders = {
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
        "XDG_RUNTIME_DIR": os.path.join(state_dir, "runtime"),
    }
    for path in folders.values():
        os.makedirs(path, exist_ok=True)
    os.chmod(folders["XDG_RUNTIME_DIR"], 0o700)

    opened_log = os.path.join(state_dir, "opened.jsonl")
    open(opened_log, "w").close()
    applications = os.path.join(folders["XDG_DATA_HOME"], "applications")
    os.makedirs(applications, exist_ok=True)
    recorder = os.path.join(support_dir, "record-open")
    desktop_name = "velmor-recording-opener.desktop"
    with open(os.path.join(applications, desktop_name), "w") as entry:
        handled_types = [*(f"x-scheme-handler/{scheme}" for scheme in OPENED_SCHEMES),
                         *OPENED_FILE_TYPES]
        mime_types = ";".join(handled_types)
        entry.write("[Desktop Entry]\n"
                    "Type=Application\n"
                    "Name=Recording opener\n"
                    f'Exec="/usr/bin/python3" "{recorder}" "{opened_log}" %u\n'
                    "NoDisplay=true\n"
                    f"MimeType={mime_types};\n")
    with open(os.path.join(folders["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as mimeapps:
        mimeapps.write("[Default Applications]\n")
        for mime_type in handled_types:
            mimeapps.write(f"{mime_type}={desktop_name}\n")

    environment = {
        name: value for name, value in os.environ.items()
        if name not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
                        "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "XDG_DATA_DIRS",
                        "XDG_CONFIG_DIRS", "SESSION_MANAGER", "DESKTOP_SESSION")
    }
    environment.update(folders)
    environment.update({
        "HOME": home,
        "TMPDIR": "/tmp",
        "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
        "XDG_CONFIG_DIRS": "/etc/xdg",
        "XDG_SESSION_TYPE": "x11",
        "GDK_BACKEND": "x11",
        # The accessibility bus and dconf would be activated on demand on a real desktop;
        # the private bus activates nothing, so keep GTK from waiting for them.
        "NO_AT_BRIDGE": "1",
        "GSETTINGS_BACKEND": "memory",
        "LANG": os.environ.get("LANG") or "C.UTF-8",
        "VELMOR_OPENED_LOG": opened_log,
    })
    return environment
