#include "EmulatorTestSupport.h"

#include "emulator/EmulatorOptions.h"

#include <QStringList>

namespace ps::emu::test {
namespace {

// Puts the program name in front, as in a real argument list, so the tests list only the options.
// The list is taken by value, so the caller's copy stays as it was.
ParsedOptions Parse(QStringList args) {
    args.prepend(QStringLiteral("printer-emulator"));
    return ParseEmulatorOptions(args);
}

TEST(EmulatorOptionsTest, IdentityTransportAndFaults) {
    const ParsedOptions o =
        Parse({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--mechanism"),
               QStringLiteral("A120"), QStringLiteral("--model"), QStringLiteral("TX-900"), QStringLiteral("--serial"),
               QStringLiteral("SN42"), QStringLiteral("--value"), QStringLiteral("24=1"),
               QStringLiteral("--fault-garbage"), QStringLiteral("3"), QStringLiteral("--fault-only-for"),
               QStringLiteral("05 03"), QStringLiteral("--fault-busy"), QStringLiteral("--fault-skip"),
               QStringLiteral("2"), QStringLiteral("--file-transfer"), QStringLiteral("separate")});
    ASSERT_EQ(o.outcome, ParsedOptions::Outcome::Run) << qPrintable(o.text);
    EXPECT_EQ(o.config.tcpHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(o.config.tcpPort, 0);
    EXPECT_EQ(o.config.profile.mechanism, QStringLiteral("A120"));
    EXPECT_EQ(o.config.profile.model, QStringLiteral("TX-900"));
    EXPECT_EQ(o.config.profile.serial, QStringLiteral("SN42"));
    EXPECT_TRUE(o.config.profile.fileInSeparateTransfer);
    EXPECT_EQ(o.config.values.at(0x24), 1);
    EXPECT_EQ(o.config.faults.garbageBefore.size(), 3);
    EXPECT_FALSE(o.config.faults.garbageBefore.contains('\x1B'));
    EXPECT_EQ(o.config.faults.onlyFor, Hex("05 03"));
    EXPECT_TRUE(o.config.faults.busy);
    EXPECT_EQ(o.config.faults.skip, 2);
    EXPECT_NE(o.config.profile.items.FindById(0x4E), nullptr);  // built-in items are there
}

TEST(EmulatorOptionsTest, BadValuesAreRefusedWithAReason) {
    // Each entry breaks one rule: a host without a port, a port above 65535, a level above 100, an
    // id that is not hex, negative counts, an unknown mode, an unreadable file, an unknown option
    // and a stray argument.
    const QList<QStringList> bad = {
        {QStringLiteral("--tcp"), QStringLiteral("nohost")},
        {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:70000")},
        {QStringLiteral("--ink-level"), QStringLiteral("101")},
        {QStringLiteral("--value"), QStringLiteral("XYZ=1")},
        {QStringLiteral("--fault-garbage"), QStringLiteral("-1")},
        {QStringLiteral("--fault-skip"), QStringLiteral("-1")},
        {QStringLiteral("--file-transfer"), QStringLiteral("sometimes")},
        {QStringLiteral("--menu"), QStringLiteral("/nonexistent/menu.dat")},
        {QStringLiteral("--no-such-option")},
        {QStringLiteral("stray")},
    };
    for (const QStringList& args : bad) {
        const ParsedOptions o = Parse(args);
        EXPECT_EQ(o.outcome, ParsedOptions::Outcome::Error) << qPrintable(args.join(u' '));
        EXPECT_FALSE(o.text.isEmpty()) << qPrintable(args.join(u' '));
    }
}

TEST(EmulatorOptionsTest, HelpNamesEveryOption) {
    const ParsedOptions o = Parse({QStringLiteral("--help")});
    ASSERT_EQ(o.outcome, ParsedOptions::Outcome::Help);
    for (const char* option :
         {"--menu", "--tcp", "--mechanism", "--model", "--serial", "--log", "--state", "--fault-delay",
          "--fault-silent", "--fault-garbage", "--fault-wrong-prefix", "--fault-truncate", "--fault-bad-entry-length",
          "--fault-disconnect-after", "--fault-busy", "--fault-oversized-file-length", "--fault-corrupt-zlib"})
        EXPECT_TRUE(o.text.contains(QLatin1String(option))) << option;
}

}  // namespace
}  // namespace ps::emu::test
