// Run mode 1 creates its tool windows hidden, in order, without talking to the printer.

#include "app/RunModeOneWindows.h"

#include "support/EmulatorRig.h"
#include "support/WindowsContext.h"

#include <gtest/gtest.h>

namespace ps {
namespace {

// The windows are only created here, never shown, so a window that reads the printer on show has
// sent nothing yet.
TEST(RunModeOneWindows, ToolWindowsAreCreatedHiddenInOrderAndSendNothing) {
    test::EmulatorRig rig;
    test::WindowsContext windows(rig, QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/TX-300_Settings.Dat"));
    AppContext& context = *windows.context;
    context.runMode = 1;
    context.currentPageId = 1;
    context.currentItemIndex = 3;
    // Drops whatever building the rig and context sent, so the frames checked below belong to the
    // creation alone.
    rig.printer->ClearRecords();

    const auto created = CreateRunModeOneToolWindows(context);

    QStringList classes;
    for (const auto& window : created) {
        classes << QString::fromLatin1(window->metaObject()->className());
        EXPECT_TRUE(window->isHidden()) << window->metaObject()->className();
        EXPECT_FALSE(window->windowTitle().isEmpty()) << window->metaObject()->className();  // captions are set
    }
    // Joining the names into one string checks order and number together.
    EXPECT_EQ(classes.join(QLatin1Char(' ')),
              QStringLiteral("ps::TfrmInkSet ps::THorizontal ps::TInquiry ps::TInkDry ps::TTime ps::TLock"));
    EXPECT_TRUE(rig.printer->Frames().empty());
    // The selected item must survive the creation of windows for other items.
    EXPECT_EQ(context.currentItemIndex, 3);
}

}  // namespace
}  // namespace ps
