/*
 * Checks the menu bar that an application builds at start-up, with a recording double in place of
 * the real platform. The fixture gives the double a running-application name, builds an
 * Application and hands out the bar it holds; tests then compare its submenus and items, mostly
 * flattened to one line of text each. The double also shows what was installed and in which order,
 * and can make the installation fail. Its state is global to the process, so it is reset before
 * each test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "app/application.hpp"
#include "app/startup.hpp"
#include "menu/application_menu.hpp"
#include "recording_platform.hpp"

namespace vantrel::menu {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::recording_platform;

// The prefixes come in a fixed order, whatever order the flags were combined in: Shift with
// Command gives "Shift-Cmd-". The expected strings below rely on that order.
std::string modifiers_text(ModifierMask mask) {
  std::string text;
  if (mask & kModifierControl)
    text += "Ctrl-";
  if (mask & kModifierOption)
    text += "Opt-";
  if (mask & kModifierShift)
    text += "Shift-";
  if (mask & kModifierCommand)
    text += "Cmd-";
  // A bit outside the four known flags leaves a visible mark, so a stray one fails the comparison
  // instead of going unnoticed.
  if (mask & ~(kModifierControl | kModifierOption | kModifierShift | kModifierCommand))
    text += "<other bits>-";
  return text;
}

// One line per item: stored title => shown title | modifiers and key | AppKit selector (extras).
std::string describe(const MenuItem& item) {
  // A separator is reduced to the dashes alone; its other fields do not show in the text.
  if (item.is_separator())
    return "---";
  std::string text = item.stored_title + " => " + item.title;
  text += " | " + modifiers_text(item.modifiers) + item.key_equivalent;
  text += " | " + std::string(appkit_selector(item.action));
  // The extras appear only when set. A plain item's line therefore ends with its selector, and an
  // unexpected target, services flag or about info breaks the match.
  if (item.target == Target::Item)
    text += " (target: item)";
  if (item.services_menu)
    text += " (services menu)";
  if (item.about)
    text += " (about info)";
  return text;
}

std::vector<std::string> describe(const Submenu& submenu) {
  std::vector<std::string> lines;
  for (const auto& item : submenu.items)
    lines.push_back(describe(item));
  return lines;
}

class ApplicationMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::reset_recording_platform(); }

  // Builds the application (which builds and installs the bar) with the running application's name as given.
  const ApplicationMenu& build(std::optional<std::string> running_name = std::string("Vantrel"),
                               AppDescriptor descriptor = build_app_descriptor(EmbeddedAssets{}).value()) {
    // The name has to be in place before the build, because the titles are made from it while the
    // application is being built.
    recording_platform().application_name = std::move(running_name);
    auto built = Application::build(std::move(descriptor), Application::Options{BridgeKey{"k"}, nullptr, {}});
    // EXPECT is used because googletest's ASSERT macros return without a value, which a function
    // returning a reference cannot do.
    EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error().debug());
    app_ = std::move(built).value();
    // The reference reaches into the application held by app_. Another build() replaces that
    // application, so a bar from an earlier call must not be used afterwards.
    return *app_->menu();
  }

  std::unique_ptr<Application> app_;
};

TEST_F(ApplicationMenuTest, TheStandardBarItemByItem) {
  const auto& bar = build();
  // The indexes below need six submenus, so a wrong count ends the test here.
  ASSERT_EQ(bar.submenus.size(), 6u);
  std::vector<std::string> titles;
  for (const auto& s : bar.submenus)
    titles.push_back(s.stored_title + " => " + s.title);
  EXPECT_THAT(titles, ElementsAre("Vantrel => Vantrel", "File => File", "Edit => Edit", "View => View",
                                  "Window => Window", "Help => Help"));

  // An item without a key leaves the middle field empty, and Services has no selector either,
  // hence the bare blanks between the bars.
  EXPECT_THAT(describe(bar.submenus[0]),
              ElementsAre("About Vantrel => About Vantrel |  | showAboutPanel: (target: item) (about info)",
                          "---", "Services => Services |  |  (services menu)", "---",
                          "Hide Vantrel => Hide Vantrel | Cmd-h | hide:",
                          "Hide Others => Hide Others | Opt-Cmd-h | hideOtherApplications:", "---",
                          "Quit Vantrel => Quit Vantrel | Cmd-q | terminate:"));
  // The stored title keeps its mnemonic mark and the shown title loses it: "C&lose" becomes
  // "Close".
  EXPECT_THAT(describe(bar.submenus[1]),
              ElementsAre("C&lose Window => Close Window | Cmd-w | performClose:"));
  EXPECT_THAT(
      describe(bar.submenus[2]),
      ElementsAre("Undo => Undo | Cmd-z | undo:", "Redo => Redo | Shift-Cmd-z | redo:", "---",
                  "Cu&t => Cut | Cmd-x | cut:", "&Copy => Copy | Cmd-c | copy:",
                  "&Paste => Paste | Cmd-v | paste:", "Select &All => Select All | Cmd-a | selectAll:"));
  EXPECT_THAT(describe(bar.submenus[3]),
              ElementsAre("Toggle Full Screen => Toggle Full Screen | Ctrl-Cmd-f | toggleFullScreen:"));
  EXPECT_THAT(
      describe(bar.submenus[4]),
      ElementsAre("&Minimize => Minimize | Cmd-m | performMiniaturize:", "Zoom => Zoom |  | performZoom:",
                  "---", "C&lose Window => Close Window | Cmd-w | performClose:"));
  EXPECT_THAT(bar.submenus[5].items, IsEmpty());
}

TEST_F(ApplicationMenuTest, ModifierFlagsCarryAppKitBitValues) {
  // Literal numbers are compared, since the other tests use the constants by name and would still
  // pass if a value changed. The four flags are single bits, from bit 17 (Shift) to bit 20
  // (Command).
  EXPECT_EQ(kModifierCommand, 0x100000u);
  EXPECT_EQ(kModifierShift, 0x20000u);
  EXPECT_EQ(kModifierOption, 0x80000u);
  EXPECT_EQ(kModifierControl, 0x40000u);
}

TEST_F(ApplicationMenuTest, CloseWindowStandsInFileAndWindowAlike) {
  const auto& bar = build();
  const MenuItem& in_file = bar.submenus[1].items.at(0);
  const MenuItem& in_window = bar.submenus[4].items.at(3);
  // The text leaves identifiers out, so equal lines mean the same title, key and action, while the
  // identifiers are compared separately.
  EXPECT_EQ(describe(in_file), describe(in_window));
  EXPECT_EQ(in_file.modifiers, kModifierCommand);
  EXPECT_NE(in_file.id, in_window.id);  // two menu objects
}

TEST_F(ApplicationMenuTest, EverythingIsEnabledAndOnlyTheAboutItemTargetsItself) {
  const auto& bar = build();
  int about_items = 0;
  for (const auto& submenu : bar.submenus) {
    EXPECT_TRUE(submenu.enabled) << submenu.title;
    for (const auto& item : submenu.items) {
      EXPECT_TRUE(item.enabled) << describe(item);
      // A key equivalent always comes with Command; no key, no modifiers.
      const bool has_command = (item.modifiers & kModifierCommand) != 0;
      // This holds in both directions: a key without Command fails, and so does Command without a
      // key. Separators pass through the same checks.
      EXPECT_EQ(has_command, !item.key_equivalent.empty()) << describe(item);
      if (item.key_equivalent.empty()) {
        // The check above would accept Shift alone on an item without a key; this one demands that
        // no bit is set.
        EXPECT_EQ(item.modifiers, 0u) << describe(item);
      }
      const bool is_about = item.action == Action::ShowAboutPanel;
      about_items += is_about;
      EXPECT_EQ(item.target == Target::Item, is_about) << describe(item);
      EXPECT_EQ(item.about.has_value(), is_about) << describe(item);
    }
  }
  EXPECT_EQ(about_items, 1);
}

// Each identifier goes into a set while a counter goes up by one. A repeated identifier adds to
// the counter but not to the set, so the two sizes agree only if there was no repeat.
TEST_F(ApplicationMenuTest, IdentifiersAreUniqueAcrossBuildsAndTwoAreFixed) {
  std::set<std::string> seen;
  std::size_t objects = 0;
  auto collect = [&](const ApplicationMenu& bar) {
    seen.insert(bar.id);
    ++objects;
    for (const auto& submenu : bar.submenus) {
      // The two fixed identifiers occur in both bars. Counted here, they would look like repeats.
      if (submenu.id != kWindowMenuId && submenu.id != kHelpMenuId) {
        seen.insert(submenu.id);
        ++objects;
      }
      for (const auto& item : submenu.items) {
        EXPECT_FALSE(item.id.empty());
        seen.insert(item.id);
        ++objects;
      }
    }
  };
  const auto& first = build();
  EXPECT_EQ(first.submenus[4].id, kWindowMenuId);
  EXPECT_EQ(first.submenus[5].id, kHelpMenuId);
  collect(first);
  auto second = build_application_menu(*app_);  // generated identifiers never repeat within the process
  ASSERT_TRUE(second.ok());
  collect(*second);
  EXPECT_EQ(seen.size(), objects);
  // Neither fixed identifier may turn up among the generated ones.
  EXPECT_EQ(seen.count(std::string(kWindowMenuId)) + seen.count(std::string(kHelpMenuId)), 0u);
  EXPECT_NE(kWindowMenuId, kHelpMenuId);
}

TEST_F(ApplicationMenuTest, TheWindowAndHelpSubmenusAreFoundAtTheTopLevelOnly) {
  const auto& bar = build();
  // Addresses are compared: the lookup has to return the submenu inside the bar, not an equal
  // copy.
  EXPECT_EQ(find_top_level_submenu(bar, kWindowMenuId), &bar.submenus[4]);
  EXPECT_EQ(find_top_level_submenu(bar, kHelpMenuId), &bar.submenus[5]);
  EXPECT_EQ(find_top_level_submenu(bar, bar.submenus[1].items[0].id), nullptr);  // an item, not a submenu
  EXPECT_EQ(find_top_level_submenu(ApplicationMenu{}, kWindowMenuId), nullptr);
}

// The name is joined to the verb, the result trimmed, and the marks removed last. " Vantrel" gives
// "About  Vantrel" with two blanks, as the inner one is no longer at an end. "Vantrel &" ends in a
// mark when trimmed, so the blank before it survives once the mark is gone.
TEST_F(ApplicationMenuTest, AboutHideAndQuitNameTheRunningApplication) {
  struct Case {
    std::optional<std::string> name;
    const char* about;
    const char* hide;
    const char* quit;
  };
  const Case cases[] = {
      {"Vantrel", "About Vantrel", "Hide Vantrel", "Quit Vantrel"},
      {std::nullopt, "About", "Hide", "Quit"},  // no name: no trailing blank
      {"", "About", "Hide", "Quit"},
      {"   ", "About", "Hide", "Quit"},
      {" Vantrel", "About  Vantrel", "Hide  Vantrel", "Quit  Vantrel"},  // only the joined text is trimmed
      {"Vantrel \t\n", "About Vantrel", "Hide Vantrel", "Quit Vantrel"},
      {"Vantrel\xC2\xA0", "About Vantrel", "Hide Vantrel", "Quit Vantrel"},
      {"Van&trel", "About Vantrel", "Hide Vantrel", "Quit Vantrel"},
      {"Tom && Jerry", "About Tom & Jerry", "Hide Tom & Jerry", "Quit Tom & Jerry"},
      {"Vantrel &", "About Vantrel ", "Hide Vantrel ", "Quit Vantrel "},  // trimmed before the mark goes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("name: " + c.name.value_or("<absent>"));
    testing::reset_recording_platform();
    const auto& items = build(c.name).submenus[0].items;
    // Positions 0, 4 and 7 are About, Hide and Quit; separators take up positions too.
    EXPECT_EQ(items[0].title, c.about);
    EXPECT_EQ(items[4].title, c.hide);
    EXPECT_EQ(items[7].title, c.quit);
  }
}

TEST_F(ApplicationMenuTest, AboutPanelInfoComesFromTheDescriptor) {
  // The running application's name only titles the items; the panel names the product.
  const auto& bar = build("vantrel-bin");
  EXPECT_EQ(bar.submenus[0].title, "Vantrel");
  EXPECT_EQ(bar.submenus[0].items[0].title, "About vantrel-bin");
  const AboutPanelInfo& info = *bar.submenus[0].items[0].about;
  EXPECT_EQ(info.name, "Vantrel");
  EXPECT_EQ(info.version, "0.1.0");
  EXPECT_FALSE(info.short_version);
  EXPECT_FALSE(info.authors);
  EXPECT_FALSE(info.copyright);
  EXPECT_FALSE(info.credits);
  EXPECT_FALSE(info.icon);  // the descriptor has a window icon, but the panel is given none

  AppDescriptor other = build_app_descriptor(EmbeddedAssets{}).value();
  other.settings.publisher = "Meridian Works";
  other.settings.copyright = "(c) Meridian Works";
  other.package.version = *parse_semantic_version("2.0.0-rc.1+build.5");
  const AboutPanelInfo filled = about_panel_info(other);
  // An absent list becomes an empty one, so a missing author is reported as a mismatch rather than
  // read from an empty optional.
  EXPECT_THAT(filled.authors.value_or(std::vector<std::string>{}), ElementsAre("Meridian Works"));
  EXPECT_EQ(filled.copyright, "(c) Meridian Works");
  EXPECT_EQ(filled.version, "2.0.0-rc.1+build.5");
}

TEST_F(ApplicationMenuTest, TheBuiltBarIsInstalledBeforeTheLoopRuns) {
  const auto& bar = build();
  // The match is exact, so a window created or a loop started during the build would fail it.
  EXPECT_THAT(recording_platform().calls, ElementsAre("create_event_loop", "install_menu_bar"));
  ASSERT_TRUE(recording_platform().installed_menu);
  EXPECT_EQ(recording_platform().installed_menu->id, bar.id);
}

using ApplicationMenuDeathTest = ApplicationMenuTest;

TEST_F(ApplicationMenuDeathTest, AnInstallFailureEndsStartUpWith101) {
  // The statement runs in a child process, so neither the error set on the double nor the exit
  // reaches the other tests. The pattern is a regular expression, which is why the parentheses are
  // escaped.
  EXPECT_EXIT(
      {
        recording_platform().menu_bar_error = "no main menu";
        AppBuilder builder;
        builder.run(build_app_descriptor(EmbeddedAssets{}).value());
      },
      ::testing::ExitedWithCode(101), "\nerror while running Vantrel: Menu\\(\"no main menu\"\\)\n");
}

TEST_F(ApplicationMenuDeathTest, BuildingOffTheMainThreadStopsTheProcess) {
  // The application is built on the main thread first, so that the menu built on the other thread
  // is the only possible cause of the death.
  build();
  EXPECT_DEATH(std::thread([this] { (void)build_application_menu(*app_); }).join(),
               "creating a menu object must be called on the main thread");
}

}  // namespace
}  // namespace vantrel::menu
