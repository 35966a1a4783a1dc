/*
 * Checks that printer state written to a JSON file comes back in a new printer, and that damaged
 * files leave the state in memory alone. The first test saves from one rig and loads into another;
 * the second calls the loader directly.
 */
#include "EmulatorTestSupport.h"

#include "emulator/StateFile.h"
#include "support/TempFiles.h"

namespace ps::emu::test {
namespace {

TEST(StateFileTest, ValuesSurviveARestartOfThePrinter) {
    ps::test::TempFiles files;
    const QString path = files.Path(QStringLiteral("state.json"));
    {
        EmulatorRig rig;
        ASSERT_TRUE(rig.printer->UseStateFile(path));
        rig.Send("1B 1D 1E 05 01 1B 1D 1F 1B 1D 1E 01 31 2C 01 1B 1D 1F 1B 1D 1E 05 02 1B 1D 1F");
        // C8 00 is the drying time 200, low byte first; 10 00 01 commits it, and the final 0C
        // prints one page.
        rig.Send("1B 1D 1E 11 1D C8 00 1B 1D 1F 1B 1D 1E 10 00 01 1B 1D 1F 0C");
        ASSERT_TRUE(rig.printer->SaveState());
    }
    EmulatorRig again;
    // 660 is the start value, so the 300 below can only come from the file.
    EXPECT_EQ(again.printer->ItemValue(0x31), 660);
    ASSERT_TRUE(again.printer->UseStateFile(path));
    EXPECT_EQ(again.printer->ItemValue(0x31), 300);
    EXPECT_EQ(again.printer->State().dryingTime, 200);
    EXPECT_EQ(again.printer->State().totalPages, 1u);
}

TEST(StateFileTest, BrokenFilesAreRefusedWhole) {
    ps::test::TempFiles files;
    const char* const broken[] = {
        "not json",
        "[1, 2]",
        R"({"values": {"30": "five"}})",
        R"({"values": {"3000": 1}})",
        R"({"inkLevelPercent": 250})",
        R"({"feedPerDistance": [1, 2]})",
        R"({"headSerial": "41 42 ZZ"})",
    };
    for (const char* text : broken) {
        const QString path = files.Write(QStringLiteral("broken.json"), QByteArray(text));
        PrinterState state;
        // A marker value: if it is still 7 after the refusal, the load did not reset the page
        // count.
        state.totalPages = 7;
        std::int64_t offset = 0;
        QString error;
        EXPECT_FALSE(StateFile::Load(path, state, offset, &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
        EXPECT_EQ(state.totalPages, 7u) << text;
    }
    const QString huge = files.Write(QStringLiteral("huge.json"), QByteArray(StateFile::kMaxFileSize + 10, ' '));
    PrinterState state;
    std::int64_t offset = 0;
    EXPECT_FALSE(StateFile::Load(huge, state, offset));
}

}  // namespace
}  // namespace ps::emu::test
