/*
 * Checks a tray icon from the outside: each test creates one on the test program's private session
 * bus, and a fake tray host reads its properties and menu and clicks on it. The fixture's
 * create_tray builds a three-entry menu and hands the tray two handlers that append what they
 * receive to the fixture's vectors. Registrations and menu events arrive through the event loop,
 * so the tests run it with run_loop_until before they compare. The tests of odd menus and images
 * call TrayIcon::create directly, and one test stops and restarts the bus under a living tray.
 */
#include "tray_icon.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bounded_wait.h"
#include "bus_connection.h"
#include "dbusmenu_menu.h"
#include "fake_tray_host.h"
#include "platform/menu_factory.h"
#include "private_session.h"

namespace velmor_test {
namespace {

using platform::Checked;
using platform::Enabled;
using platform::MenuEvent;
using platform::MenuItem;
using platform::RgbaImage;
using platform::TrayEvent;
using platform::gtk::TrayIcon;
using platform::gtk::VariantPtr;

// Taken from the exporter's own constant, so the path the host asks at and the path expected in
// the item's Menu property cannot drift apart.
constexpr const char* menu_path = platform::gtk::DbusmenuMenu::object_path;

// Each pixel takes four bytes, so 512x512 gives 1,048,576 of them. The four channel values differ
// from one another, which lets a test notice a swapped channel: 10, 20, 30, 255 here must come
// back as 255, 10, 20, 30 in ARGB.
RgbaImage solid_image(std::uint32_t width, std::uint32_t height) {
  RgbaImage image{.width = width, .height = height, .pixels = {}};
  for (std::uint32_t pixel = 0; pixel < width * height; ++pixel) {
    image.pixels.insert(image.pixels.end(), {10, 20, 30, 255});
  }
  return image;
}

// The handlers capture the fixture, so a tray must not outlive it; the tests keep theirs in a
// local variable, which goes before the fixture does.
class TrayIconTest : public testing::Test {
 protected:
  // 항상위 (checked as given), 로그아웃 and 종료, as the client builds its tray, plus nothing.
  std::unique_ptr<TrayIcon> create_tray(Checked always_top = Checked::no) {
    platform::MenuFactory factory;
    std::vector<MenuItem> items{
        *factory.check_item_create("항상위", Enabled::yes, always_top),
        *factory.item_create("로그아웃", Enabled::yes),
        *factory.item_create("종료", Enabled::yes),
    };
    // The ids are copied before the items are moved into the menu below. Their order is that of
    // the menu, so item_ids[2] belongs to the third entry, 종료. A second call in one test would
    // append three more ids and leave the first three in place.
    for (const MenuItem& item : items) {
      item_ids.push_back(item.id);
    }
    auto tray = TrayIcon::create(
        TrayIcon::Options{
            .id = "velmor-test",
            .icon = solid_image(512, 512),
            .menu = *factory.menu_create(std::move(items)),
            .tooltip = "누리온빛",
            .on_menu_event = [this](const MenuEvent& event) { menu_events.push_back(event.id); },
            .on_icon_event = [this](const TrayEvent& event) { icon_events.push_back(event); },
        },
        backend_session_bus());
    // An ASSERT cannot be used in a function that returns a value, so a failure is recorded here
    // and null is returned; the caller's ASSERT_TRUE(tray) then ends the test.
    EXPECT_TRUE(tray) << tray.error().message;
    return tray ? std::move(*tray) : nullptr;
  }

  std::vector<std::string> item_ids;
  // Holds the ids of the MenuItem objects in the order of the clicks, which are not the ids that
  // the host uses for the entries of the exported menu.
  std::vector<std::string> menu_events;
  std::vector<TrayEvent> icon_events;
};

TEST_F(TrayIconTest, RegistersWithTheWatcherThatIsThere) {
  FakeTrayHost host;
  auto tray = create_tray();
  ASSERT_TRUE(tray);
  EXPECT_TRUE(run_loop_until([&] { return !host.registered_items().empty(); }))
      << "the item never registered";
  // Comparing the whole list also rules out a second registration or one under another name.
  EXPECT_EQ(host.registered_items(), std::vector<std::string>{tray->bus_name()});
  EXPECT_TRUE(tray->bus_name().starts_with("org.kde.StatusNotifierItem-"));
}

TEST_F(TrayIconTest, RegistersWithEachWatcherThatAppearsLater) {
  auto tray = create_tray();
  ASSERT_TRUE(tray) << "creating the tray without a watcher must succeed";
  // Each pass has a host of its own that is gone when the pass ends. The second pass therefore
  // shows that the tray registers again after a watcher vanished, not just that it waits for a
  // first one.
  for (int restart = 0; restart < 2; ++restart) {
    FakeTrayHost host;
    EXPECT_TRUE(run_loop_until([&] { return !host.registered_items().empty(); }))
        << "the item did not register with watcher " << restart;
    EXPECT_EQ(host.registered_items(), std::vector<std::string>{tray->bus_name()});
  }
}

TEST_F(TrayIconTest, ShowsTitleStatusAndSmallIcons) {
  FakeTrayHost host;
  auto tray = create_tray();
  ASSERT_TRUE(tray);
  const std::string item = tray->bus_name();

  // A property that cannot be read becomes an empty string, so the comparison fails with a
  // readable message instead of passing null to g_variant_get_string.
  auto text = [&](const char* property) {
    VariantPtr value = host.item_property(item, property);
    return value ? std::string(g_variant_get_string(value.get(), nullptr)) : std::string();
  };
  EXPECT_EQ(text("Category"), "ApplicationStatus");
  EXPECT_EQ(text("Id"), "velmor-test");
  EXPECT_EQ(text("Title"), "누리온빛");
  EXPECT_EQ(text("Status"), "Active");
  EXPECT_EQ(text("Menu"), menu_path);
  VariantPtr is_menu = host.item_property(item, "ItemIsMenu");
  ASSERT_TRUE(is_menu);
  EXPECT_FALSE(g_variant_get_boolean(is_menu.get()));

  VariantPtr tooltip = host.item_property(item, "ToolTip");
  ASSERT_TRUE(tooltip);
  const gchar* tooltip_title = nullptr;
  // The & in the format borrows the string from the variant, so tooltip_title must not be freed
  // and is valid only while tooltip lives. The null arguments skip the other three members.
  g_variant_get(tooltip.get(), "(&s@a(iiay)&s&s)", nullptr, nullptr, &tooltip_title, nullptr);
  EXPECT_STREQ(tooltip_title, "누리온빛");

  VariantPtr pixmaps = host.item_property(item, "IconPixmap");
  ASSERT_TRUE(pixmaps);
  std::vector<int> sides;
  for (gsize index = 0; index < g_variant_n_children(pixmaps.get()); ++index) {
    int width = 0;
    int height = 0;
    GVariant* bytes = nullptr;
    g_variant_get_child(pixmaps.get(), index, "(ii@ay)", &width, &height, &bytes);
    // The @ay format hands out a new reference, which has to be released on each turn of the loop.
    // The argb pointer below points into this variant, so owned_bytes must stay alive until the
    // checks are done.
    VariantPtr owned_bytes = VariantPtr::adopt(bytes);
    gsize size = 0;
    const auto* argb =
        static_cast<const guint8*>(g_variant_get_fixed_array(bytes, &size, sizeof(guint8)));
    // Ends the test before the first four bytes are read from an array of the wrong length. The
    // cast makes the product a gsize; a 64x64 pixmap must have 16384 bytes.
    ASSERT_EQ(size, static_cast<gsize>(width) * height * 4);
    // ARGB in network byte order: alpha first.
    EXPECT_EQ((std::vector<int>{argb[0], argb[1], argb[2], argb[3]}),
              (std::vector<int>{255, 10, 20, 30}));
    EXPECT_EQ(width, height);
    sides.push_back(width);
  }
  // The 512x512 source is scaled down to these six squares, smallest first, and is not itself
  // sent.
  EXPECT_EQ(sides, (std::vector<int>{16, 22, 24, 32, 48, 64}));
}

TEST_F(TrayIconTest, MenuListsTheItemsInOrderWithTheirMarks) {
  FakeTrayHost host;
  auto tray = create_tray(Checked::yes);
  ASSERT_TRUE(tray);
  const std::vector<MenuEntry> entries = host.menu(tray->bus_name(), menu_path);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].label, "항상위");
  EXPECT_EQ(entries[0].toggle_type, "checkmark");
  EXPECT_EQ(entries[0].toggle_state, 1);
  EXPECT_EQ(entries[1].label, "로그아웃");
  EXPECT_EQ(entries[1].toggle_type, "");
  EXPECT_EQ(entries[2].label, "종료");
  for (const MenuEntry& entry : entries) {
    EXPECT_TRUE(entry.enabled) << entry.label;
  }
}

TEST_F(TrayIconTest, LabelsShowUnderscoresAndDisabledItems) {
  FakeTrayHost host;
  platform::MenuFactory factory;
  auto tray = TrayIcon::create(
      TrayIcon::Options{
          .id = "velmor-test",
          .icon = solid_image(16, 16),
          .menu = *factory.menu_create({*factory.item_create("a_b", Enabled::no)}),
          .tooltip = "t",
          .on_menu_event = nullptr,
          .on_icon_event = nullptr,
      },
      backend_session_bus());
  // A successful result holds a unique_ptr, hence the double dereference to reach the tray below.
  ASSERT_TRUE(tray) << tray.error().message;
  const std::vector<MenuEntry> entries = host.menu((*tray)->bus_name(), menu_path);
  ASSERT_EQ(entries.size(), 1u);
  // dbusmenu reads one underscore as a mnemonic mark, so a literal one goes doubled.
  EXPECT_EQ(entries[0].label, "a__b");
  EXPECT_FALSE(entries[0].enabled);
}

TEST_F(TrayIconTest, ClickedItemsReachTheHandlerAndTheCheckItemFlipsItself) {
  FakeTrayHost host;
  auto tray = create_tray(Checked::no);
  ASSERT_TRUE(tray);
  const std::string item = tray->bus_name();
  std::vector<MenuEntry> entries = host.menu(item, menu_path);
  ASSERT_EQ(entries.size(), 3u);

  // Each pair is the entry to click and the state of the check item afterwards. The mark starts at
  // 0, the first click sets it to 1, the second puts it back to 0, and clicks on the two plain
  // entries leave it there.
  const std::vector<std::pair<std::size_t, int>> clicks_and_marks{{0, 1}, {0, 0}, {1, 0}, {2, 0}};
  std::vector<std::string> expected_events;
  for (const auto& [entry, mark_after] : clicks_and_marks) {
    host.click_menu_entry(item, menu_path, entries[entry].id);
    // The host clicks by the entry's id in the exported menu, but the handler reports the
    // MenuItem's id, so the expectation comes from item_ids.
    expected_events.push_back(item_ids[entry]);
    EXPECT_TRUE(run_loop_until([&] { return menu_events.size() == expected_events.size(); }))
        << "click on entry " << entry << " never reached the handler";
    EXPECT_EQ(menu_events, expected_events);
    // Reads the menu anew after each click and looks at entry 0 whichever entry was clicked, since
    // that is the one with a mark.
    EXPECT_EQ(host.menu(item, menu_path)[0].toggle_state, mark_after)
        << "after a click on entry " << entry;
  }
}

TEST_F(TrayIconTest, ClicksOnTheIconReachTheHandlerAsWhatTheyAre) {
  FakeTrayHost host;
  auto tray = create_tray();
  ASSERT_TRUE(tray);
  const std::string item = tray->bus_name();
  // Exported menus only: the request to open it goes out once it is there.
  ASSERT_FALSE(host.menu(item, menu_path).empty());

  struct Case {
    const char* method;
    platform::MouseButton button;
    // A running total, because the host's count is not reset between cases: the left click brings
    // it to 1, the middle click leaves it at 1 and the right click brings it to 2.
    int menu_open_requests;
  };
  const Case cases[] = {
      {"Activate", platform::MouseButton::left, 1},
      {"SecondaryActivate", platform::MouseButton::middle, 1},
      {"ContextMenu", platform::MouseButton::right, 2},
  };
  for (const Case& click : cases) {
    icon_events.clear();
    std::string error;
    EXPECT_TRUE(host.call(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", click.method,
                          g_variant_new("(ii)", 10, 20), &error))
        << click.method << ": " << error;
    // There is no wait here: the event must have been delivered by the time the method call
    // returned. The events are cleared before each case, so exactly one is expected.
    ASSERT_EQ(icon_events.size(), 1u) << click.method;
    EXPECT_EQ(icon_events[0].kind, platform::TrayEventKind::click) << click.method;
    EXPECT_EQ(icon_events[0].button, click.button) << click.method;
    EXPECT_EQ(icon_events[0].state, platform::ButtonState::up) << click.method;
    // A left click also asks the host to open the menu, and so does a right click that the
    // host passed on instead of opening the menu; the middle click leaves it alone.
    EXPECT_TRUE(run_loop_until([&] {
      return host.menu_open_requests() >= click.menu_open_requests;
    })) << click.method;
    // The wait above ends as soon as the total is reached, at once for the middle click; this
    // check also catches a request too many.
    EXPECT_EQ(host.menu_open_requests(), click.menu_open_requests) << click.method;
  }
  EXPECT_TRUE(menu_events.empty());
}

TEST_F(TrayIconTest, ComesBackOnTheNextSessionBusWithItsMarks) {
  const auto bus = backend_session_bus();
  auto host = std::make_unique<FakeTrayHost>();
  auto tray = create_tray();
  ASSERT_TRUE(tray);
  ASSERT_TRUE(run_loop_until([&] { return host->registered_items().size() == 1; }));

  host.reset();
  PrivateSession::current().stop_bus();
  // The mark must change while the connection is known to be down, so the loop runs until the
  // backend has noticed the loss.
  ASSERT_TRUE(run_loop_until([&] { return !bus->up(); }));
  // The mark is kept while no bus shows it.
  EXPECT_TRUE(tray->set_checked(item_ids[0], Checked::yes));

  PrivateSession::current().start_bus();
  host = std::make_unique<FakeTrayHost>();
  // This wait covers the tray's return to the new bus as well as its registration, and has a bound
  // of its own.
  ASSERT_TRUE(
      run_loop_until([&] { return !host->registered_items().empty(); }, std::chrono::seconds(20)));
  EXPECT_EQ(host->registered_items(), std::vector<std::string>{tray->bus_name()});
  const std::vector<MenuEntry> entries = host->menu(tray->bus_name(), menu_path);
  ASSERT_EQ(entries.size(), 3u);
  // The tray was created unchecked, so a 1 here can only come from the set_checked call made while
  // the bus was down.
  EXPECT_EQ(entries[0].toggle_state, 1);
  host->click_menu_entry(tray->bus_name(), menu_path, entries[2].id);
  ASSERT_TRUE(run_loop_until([&] { return !menu_events.empty(); }));
  EXPECT_EQ(menu_events, std::vector<std::string>{item_ids[2]});
}

TEST_F(TrayIconTest, RefusesAnImageWhosePixelsDoNotMatchItsSize) {
  platform::MenuFactory factory;
  RgbaImage short_image = solid_image(4, 4);
  // A 4x4 image needs 64 bytes and this one is left with 63. The second image in the list has no
  // pixel bytes at all.
  short_image.pixels.pop_back();
  const RgbaImage images[] = {short_image, RgbaImage{}};
  for (const RgbaImage& image : images) {
    auto tray = TrayIcon::create(
        TrayIcon::Options{
            .id = "velmor-test",
            .icon = image,
            .menu = *factory.menu_create({}),
            .tooltip = "t",
            .on_menu_event = nullptr,
            .on_icon_event = nullptr,
        },
        backend_session_bus());
    EXPECT_FALSE(tray) << "an image of " << image.width << "x" << image.height << " with "
                       << image.pixels.size() << " bytes";
  }
}

TEST_F(TrayIconTest, SmallImagesAreSentAsTheyAre) {
  FakeTrayHost host;
  platform::MenuFactory factory;
  auto tray = TrayIcon::create(
      TrayIcon::Options{
          .id = "velmor-test",
          .icon = solid_image(20, 10),
          .menu = *factory.menu_create({}),
          .tooltip = "t",
          .on_menu_event = nullptr,
          .on_icon_event = nullptr,
      },
      backend_session_bus());
  ASSERT_TRUE(tray) << tray.error().message;
  VariantPtr pixmaps = host.item_property((*tray)->bus_name(), "IconPixmap");
  ASSERT_TRUE(pixmaps);
  std::vector<std::pair<int, int>> sizes;
  for (gsize index = 0; index < g_variant_n_children(pixmaps.get()); ++index) {
    int width = 0;
    int height = 0;
    g_variant_get_child(pixmaps.get(), index, "(ii@ay)", &width, &height, nullptr);
    sizes.emplace_back(width, height);
  }
  // Of the usual sides only 16 fits within a width of 20, and the height follows in proportion: 10
  // * 16 / 20 = 8. Larger sides would mean enlarging, so the image's own size comes last instead.
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{16, 8}, {20, 10}}));
}

}  // namespace
}  // namespace velmor_test
