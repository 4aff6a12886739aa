/*
 * Checks that MenuFactory hands out distinct ids and refuses a menu with a repeated one, and that
 * choose_menu_item() flips check items inside the menu it is given.
 */
#include "platform/menu_factory.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/menu_choice.h"

namespace velmor_test {
namespace {

using platform::Checked;
using platform::Enabled;
using platform::MenuFactory;
using platform::MenuItemKind;

TEST(MenuFactoryTest, GivesEveryItemAnIdOfItsOwn) {
  MenuFactory factory;
  std::set<std::string> ids;
  for (int round = 0; round < 3; ++round) {
    ids.insert(factory.check_item_create("항상위", Enabled::yes, Checked::no)->id);
    ids.insert(factory.item_create("로그아웃", Enabled::yes)->id);
  }
  // The set drops duplicates, so 3 rounds of 2 items give 6 only if no id repeats, across rounds
  // or between check and plain items.
  EXPECT_EQ(ids.size(), 6u);
  EXPECT_FALSE(ids.contains(""));

  auto check = factory.check_item_create("a", Enabled::no, Checked::yes);
  EXPECT_EQ(check->kind, MenuItemKind::check);
  EXPECT_EQ(check->enabled, Enabled::no);
  EXPECT_EQ(check->checked, Checked::yes);
  EXPECT_EQ(factory.item_create("b", Enabled::yes)->kind, MenuItemKind::plain);
}

TEST(MenuFactoryTest, RefusesAMenuThatHoldsAnIdTwice) {
  MenuFactory factory;
  auto item = *factory.item_create("a", Enabled::yes);
  // Both entries are copies of one item and so share its id; the menu below differs only in having
  // a second id, and is accepted.
  EXPECT_FALSE(factory.menu_create({item, item}));
  auto menu = factory.menu_create({item, *factory.item_create("b", Enabled::yes)});
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->items.size(), 2u);
  EXPECT_EQ(menu->items[0].id, item.id);
}

TEST(ChooseMenuItemTest, ACheckItemFlipsEachTimeAndAPlainItemStaysAsItIs) {
  MenuFactory factory;
  auto check = *factory.check_item_create("항상위", Enabled::yes, Checked::no);
  auto plain = *factory.item_create("종료", Enabled::yes);
  auto menu = *factory.menu_create({check, plain});

  // The new state is stored in the menu, so each choice starts from the last: no becomes yes, then
  // no, then yes again.
  for (const Checked expected : {Checked::yes, Checked::no, Checked::yes}) {
    auto event = platform::choose_menu_item(menu, check.id);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->id, check.id);
    EXPECT_EQ(menu.items[0].checked, expected);
  }
  EXPECT_EQ(platform::choose_menu_item(menu, plain.id)->id, plain.id);
  EXPECT_EQ(menu.items[1].checked, Checked::no);
  // An unknown id yields an empty result.
  EXPECT_FALSE(platform::choose_menu_item(menu, "no such id"));
}

}  // namespace
}  // namespace velmor_test
