// How long the client takes to verify an update download, beside the minisign tool verifying
// the same file in the same run.
//
//   bench_update_verify [--size-mib=200] [Google Benchmark's --benchmark_... options]
//
// It makes a file of random bytes (200 MiB unless --size-mib says otherwise) in a new folder
// under the temporary folder, a minisign key pair without a password, and two signatures of
// the file with minisign itself: the prehashed form (Ed25519 over the file's BLAKE2b-512) and
// the legacy form (Ed25519 over the file), both with the trusted comment that the service's
// signatures carry. Then, for each form:
//
// - verify_update_signature: `update::verify_update_signature` over the file's bytes in
//   memory, as the client verifies the download that it has just received;
// - minisign -V, minisign -V -q: the tool as a process, from its start to its exit, reading
//   the file from the page cache (the prehashed form in small pieces, the legacy form whole).
//
// Rounds are repetitions (9 unless --benchmark_repetitions says otherwise), interleaved at
// random across the benchmarks so that a busy machine's drift falls on all alike; the figures
// are medians, and the last lines compare them.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "config/semantic_version.h"
#include "update/minisign_public_key.h"
#include "update/verify_update_signature.h"

extern char** environ;

namespace {

constexpr std::size_t kDefaultSizeMiB = 200;
constexpr std::string_view kDefaultRepetitions = "--benchmark_repetitions=9";
constexpr std::string_view kOfferedVersion = "0.1.3";
constexpr std::string_view kTrustedComment = "timestamp:1\tversion:0.1.3";

// Ends the run: main reports it and removes what was made.
[[noreturn]] void give_up(const std::string& why) {
  throw std::runtime_error(why);
}

// A new folder under the temporary folder, removed with everything in it when this goes.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmor-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
      give_up("cannot make a folder under the temporary folder");
    path_ = pattern;
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs a program with stdin, stdout and stderr on /dev/null; true when it exited with 0.
bool run(const std::vector<std::string>& command) {
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR)
      return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0)
    give_up("cannot read " + path.string());
  std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      give_up("cannot read " + path.string());
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return bytes;
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    give_up("cannot create " + path.string());
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      give_up("cannot write " + path.string());
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::close(fd) != 0)
    give_up("cannot write " + path.string());
}

std::string base64_of(const std::string& bytes) {
  std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

struct Signature {
  std::filesystem::path file;  // the .minisig file, for the tool
  std::string base64;          // its text in base64, as the update manifest carries it
};

// Everything the benchmarks share; made once, removed at the end.
struct Material {
  std::filesystem::path folder;
  std::filesystem::path download_file;
  std::filesystem::path public_key_file;
  std::string download;
  update::MinisignPublicKey key{};
  config::SemanticVersion version;
  std::map<std::string, Signature> signatures;  // by form: "prehashed", "legacy"
};

Material make_material(const std::filesystem::path& folder, std::size_t size_mib) {
  Material material;
  material.folder = folder;
  material.download_file = material.folder / "installer.bin";
  material.public_key_file = material.folder / "minisign.pub";
  const std::filesystem::path secret_key = material.folder / "minisign.key";

  material.download.resize(size_mib << 20);
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  for (std::size_t at = 0; at < material.download.size(); at += kChunk)
    randombytes_buf(material.download.data() + at, std::min(kChunk, material.download.size() - at));
  write_file(material.download_file, material.download);

  if (!run({MINISIGN_PROGRAM, "-G", "-W", "-p", material.public_key_file, "-s", secret_key}))
    give_up("minisign could not make a key pair");
  auto key = update::read_minisign_public_key(base64_of(read_file(material.public_key_file)));
  if (!key)
    give_up("the key pair's public key does not read: " + key.error().message);
  material.key = *key;
  auto version = config::parse_semantic_version(kOfferedVersion);
  if (!version)
    give_up("the offered version does not read");
  material.version = *version;

  for (const bool legacy : {false, true}) {
    const std::string form = legacy ? "legacy" : "prehashed";
    const std::filesystem::path signature_file = material.folder / (form + ".minisig");
    std::vector<std::string> command = {
        MINISIGN_PROGRAM,       "-S", "-s",           secret_key, "-m",
        material.download_file, "-x", signature_file, "-t",       std::string(kTrustedComment)};
    if (legacy)
      command.push_back("-l");
    if (!run(command))
      give_up("minisign could not sign the file (" + form + ")");
    material.signatures[form] = {signature_file, base64_of(read_file(signature_file))};
  }
  return material;
}

void verify_in_memory(benchmark::State& state, const Material& material,
                      const Signature& signature) {
  for (auto _ : state) {
    const auto verified = update::verify_update_signature(material.download, signature.base64,
                                                          material.key, material.version);
    if (!verified) {
      state.SkipWithError(("not verified: " + verified.error().message).c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * material.download.size()));
}

void verify_with_tool(benchmark::State& state, const Material& material, const Signature& signature,
                      bool quiet) {
  std::vector<std::string> command = {
      MINISIGN_PROGRAM,       "-V", "-p",          material.public_key_file, "-m",
      material.download_file, "-x", signature.file};
  if (quiet)
    command.push_back("-q");
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool verified = run(command);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!verified) {
      state.SkipWithError("minisign did not verify the file");
      break;
    }
    state.SetIterationTime(elapsed.count());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * material.download.size()));
}

// Shows the runs as the console reporter does and keeps each benchmark's median real time.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal.
  MedianReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred)
        continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
      else if (run.run_type == Run::RT_Iteration)
        iterations_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The median in milliseconds; without repetitions, the median of the runs seen.
  std::optional<double> median(const std::string& name) const {
    if (auto found = medians_.find(name); found != medians_.end())
      return found->second;
    auto found = iterations_.find(name);
    if (found == iterations_.end() || found->second.empty())
      return std::nullopt;
    std::vector<double> times = found->second;
    std::ranges::sort(times);
    const std::size_t middle = times.size() / 2;
    return times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
  }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, std::vector<double>> iterations_;
};

std::string benchmark_name(const std::string& form, std::string_view what) {
  return form + "/" + std::string(what);
}

void print_comparison(const MedianReporter& reporter, std::size_t size_mib) {
  std::printf("\nMedians over a %zu MiB file (ms):\n", size_mib);
  bool all_met = true;
  for (const std::string form : {"prehashed", "legacy"}) {
    const auto ours = reporter.median(benchmark_name(form, "verify_update_signature"));
    const auto tool = reporter.median(benchmark_name(form, "minisign -V"));
    const auto tool_quiet = reporter.median(benchmark_name(form, "minisign -V -q"));
    if (!ours || !tool || !tool_quiet) {
      std::printf("  %s: not all of its benchmarks ran\n", form.c_str());
      all_met = false;
      continue;
    }
    const double fastest_tool = std::min(*tool, *tool_quiet);
    const bool met = *ours <= fastest_tool;
    all_met = all_met && met;
    std::printf(
        "  %-9s verify_update_signature %.1f, minisign -V %.1f, -V -q %.1f: %.2fx the tool's "
        "faster time (goal: at most 1: %s)\n",
        form.c_str(), *ours, *tool, *tool_quiet, *ours / fastest_tool, met ? "met" : "MISSED");
  }
  std::printf("Goal (at least as fast as minisign -V): %s\n", all_met ? "met" : "MISSED");
}

// Makes the material, registers the benchmarks, runs them and compares their medians.
void run_benchmarks(std::size_t size_mib) {
  if (sodium_init() < 0)
    give_up("libsodium could not be initialised");
  std::printf("Making a %zu MiB file of random bytes and its two minisign signatures ...\n",
              size_mib);
  std::fflush(stdout);
  const ScratchFolder folder;
  const Material material = make_material(folder.path(), size_mib);

  // The benchmarks refer to the material; RegisterBenchmark would copy arguments given to it.
  for (const auto& [form, signature] : material.signatures) {
    const Signature* signed_with = &signature;
    benchmark::RegisterBenchmark(benchmark_name(form, "verify_update_signature").c_str(),
                                 [&material, signed_with](benchmark::State& state) {
                                   verify_in_memory(state, material, *signed_with);
                                 })
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    for (const bool quiet : {false, true}) {
      benchmark::RegisterBenchmark(
          benchmark_name(form, quiet ? "minisign -V -q" : "minisign -V").c_str(),
          [&material, signed_with, quiet](benchmark::State& state) {
            verify_with_tool(state, material, *signed_with, quiet);
          })
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }

  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  print_comparison(reporter, size_mib);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t size_mib = kDefaultSizeMiB;
  std::vector<char*> arguments;
  bool repetitions_given = false;
  bool interleaving_given = false;
  for (int index = 0; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (argument.starts_with("--size-mib=")) {
      size_mib = std::strtoul(argv[index] + std::strlen("--size-mib="), nullptr, 10);
      if (size_mib == 0) {
        std::fprintf(stderr, "bench_update_verify: --size-mib takes a number above 0\n");
        return 2;
      }
      continue;
    }
    repetitions_given = repetitions_given || argument.starts_with("--benchmark_repetitions");
    interleaving_given =
        interleaving_given || argument.starts_with("--benchmark_enable_random_interleaving");
    arguments.push_back(argv[index]);
  }
  std::string repetitions(kDefaultRepetitions);
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  if (!repetitions_given)
    arguments.push_back(repetitions.data());
  if (!interleaving_given)
    arguments.push_back(interleaving.data());
  int benchmark_argc = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  benchmark::Initialize(&benchmark_argc, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(benchmark_argc, arguments.data()))
    return 2;
  try {
    run_benchmarks(size_mib);
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "bench_update_verify: %s\n", error.what());
    return 1;
  }
  return 0;
}
