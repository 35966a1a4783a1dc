/*
 * Drives the dialog that sends one menu item's command and, where the printer can be read, shows
 * bytes of its answer as hex text. A test edits the sample menu's text through ToolRigSetup,
 * builds the rig on the item so changed, then makes the dialog and clicks btnSet. The edits must
 * be complete before the rig is built, since it takes them in its constructor. A setting confirmed
 * over USB takes two equal frames, the write and the query for the answer; another port, the
 * stand-alone mode and the alignment item get a single write and no reading.
 */
#include "tools/UNormalSet.h"

#include "protocol/DirectCommandCommands.h"
#include "support/SampleMenuToolRig.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

namespace ps {

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << text.toStdString();
}
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << bytes.toHex(' ').toStdString();
}

namespace {

using test::HexBytes;
using test::SampleMenuToolRig;
using test::ToolPort;
using test::ToolRigSetup;

constexpr std::uint8_t kMaintenancePage = 99;
// The sample's "ink level raw data" item: the ink level query, and the one answer byte at 6.
const QString kRawItemRule = QStringLiteral("Rule.EN=0=6\\r1=1\n");
// The texts to be replaced must match the sample menu to the letter, line end included. In the
// rule above, the doubled backslash puts a backslash and an r into the text, not a carriage
// return.
const QString kRawItemCommand = QStringLiteral("SetInstruction=1B 1D 1E 12 07 07 1B 1D 1F\n");

// The rig on the raw data item, with its value titles (offset, count) and command replaced.
SampleMenuToolRig RawItemRig(ToolRigSetup setup = {}) {
    return SampleMenuToolRig(kMaintenancePage, QStringLiteral("NormalSet"), QStringLiteral("Ink_Selftest"),
                             std::move(setup));
}
ToolRigSetup WithTitles(const QString& offset, const QString& count, ToolPort port = ToolPort::Usb) {
    ToolRigSetup setup;
    // Both titles are filled in by one call. With "6" and "2" the line becomes Rule.EN=0=6\r1=2,
    // which asks for two bytes from offset 6 on.
    setup.menuEdits.append({kRawItemRule, QStringLiteral("Rule.EN=0=%1\\r1=%2\n").arg(offset, count)});
    setup.port = port;
    return setup;
}

void ClickSet(TNormalSet& dialog) {
    QTest::mouseClick(dialog.btnSet, Qt::LeftButton);
}

const QByteArray kInkQuery = HexBytes("12 07 07");
// The same query in its two forms: the emulated printer records the body alone, while the port
// file holds it with the head 1B 1D 1E and the tail 1B 1D 1F.
const QByteArray kInkQueryFrame = HexBytes("1B 1D 1E 12 07 07 1B 1D 1F");

TEST(NormalSetDialog, ControlsAndCaptionsComeFromTheItemAndTheMessages) {
    SampleMenuToolRig rig = RawItemRig();
    TNormalSet dialog(rig.context());
    for (const char* name : {"lblReturnInfo", "lblReturn", "lblInfo"})
        EXPECT_NE(dialog.findChild<QLabel*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(dialog.findChild<QGroupBox*>(QStringLiteral("grpInfo")), dialog.grpInfo);
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("btnSet")), dialog.btnSet);
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("btnCancel")), dialog.btnCancel);
    EXPECT_EQ(dialog.windowTitle(), rig.text().ParametersCaption);
    EXPECT_EQ(dialog.lblReturnInfo->text(), QStringLiteral("Black ink left (hexadecimal percent):"));
    EXPECT_EQ(dialog.lblInfo->text(), QStringLiteral("Send the ink level query and show the reply byte"));
    EXPECT_EQ(dialog.grpInfo->title(), rig.text().ParametersNoteTitle);
    EXPECT_EQ(dialog.btnSet->text(), rig.text().ParametersBtnSet);
    EXPECT_EQ(dialog.btnCancel->text(), rig.text().ParametersBtnCancel);
    // Nothing has been sent yet, so there is no answer to show.
    EXPECT_TRUE(dialog.lblReturn->text().isEmpty());
    EXPECT_TRUE(dialog.lblReturn->font().bold());
}

TEST(NormalSetDialog, UsbPrinterGetsTheCommandTwiceAndTheAnswerByteIsShown) {
    SampleMenuToolRig rig = RawItemRig();
    // The framed answer is three head bytes, the echoed 12 07 07, the level and three tail bytes,
    // so the level is byte 6, counted from 0. 0x2A there is shown as "2A ", with a space after
    // each byte.
    rig.printer().Modify([](emu::PrinterState& s) { s.inkLevelPercent = 0x2A; });
    TNormalSet dialog(rig.context());
    ClickSet(dialog);
    // The write, then the same command again for the answer.
    EXPECT_EQ(rig.Frames(), (QList<QByteArray>{kInkQuery, kInkQuery}));
    EXPECT_TRUE(rig.BoxTexts().isEmpty()) << rig.BoxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialog.lblReturn->text(), QStringLiteral("2A "));
    // The caption changes from cancel to return once a setting has been confirmed.
    EXPECT_EQ(dialog.btnCancel->text(), rig.text().ParametersBtnReturn);
    EXPECT_TRUE(dialog.m_bHasSetPrinter);

    // A second click appends the new answer to the text.
    rig.printer().Modify([](emu::PrinterState& s) { s.inkLevelPercent = 0x0B; });
    ClickSet(dialog);
    EXPECT_EQ(dialog.lblReturn->text(), QStringLiteral("2A 0B "));
}

TEST(NormalSetDialog, SeveralAnswerBytesFromTheTitlesPositions) {
    // The vertical adjustment query answers 12 14 00 lo hi: bytes 6 and 7 of the framed answer.
    ToolRigSetup setup = WithTitles(QStringLiteral("6"), QStringLiteral("2"));
    // Added to the edit of the titles, so both apply to the same item. The spaces around the
    // command are there on purpose: the frames below must come out without a trace of them.
    setup.menuEdits.append({kRawItemCommand, QStringLiteral("SetInstruction= 1B 1D 1E 12 14 00 1B 1D 1F \n")});
    SampleMenuToolRig rig = RawItemRig(setup);
    // The low byte travels first: 0x0B0A arrives as 0A at offset 6 and 0B at offset 7, and the
    // dialog shows the bytes in that order without joining them into a number.
    rig.printer().Modify([](emu::PrinterState& s) { s.verticalAdjust = 0x0B0A; });
    TNormalSet dialog(rig.context());
    ClickSet(dialog);
    EXPECT_EQ(rig.Frames(), (QList<QByteArray>{HexBytes("12 14 00"), HexBytes("12 14 00")}));
    EXPECT_EQ(dialog.lblReturn->text(), QStringLiteral("0A 0B "));
}

TEST(NormalSetDialog, PrinterOnAnotherPortGetsARawJobThatCannotBeConfirmed) {
    SampleMenuToolRig rig = RawItemRig(WithTitles(QStringLiteral("6"), QStringLiteral("1"), ToolPort::Socket));
    TNormalSet dialog(rig.context());
    ClickSet(dialog);
    // One frame, not two: without a way to read the answer, the query is not repeated.
    EXPECT_EQ(rig.Frames(), QList<QByteArray>{kInkQuery});
    ASSERT_EQ(rig.Boxes().size(), 1);
    EXPECT_EQ(rig.Boxes()[0].text, rig.text().SetPrinterCantAffirm);
    EXPECT_EQ(rig.Boxes()[0].caption, rig.text().HintTitle);
    EXPECT_EQ(rig.Boxes()[0].icon, MsgIcon::Information);
    EXPECT_TRUE(dialog.lblReturn->text().isEmpty());
    // A job that could not be confirmed does not count as a setting, although the printer did
    // receive it.
    EXPECT_FALSE(dialog.m_bHasSetPrinter);
}

TEST(NormalSetDialog, StandAloneModeWritesThePortFile) {
    SampleMenuToolRig rig = RawItemRig();
    // Set before the dialog is made. In this mode currentPortName is taken as the path of a file
    // to write.
    rig.context().runMode = 100;
    rig.context().currentPortName = rig.files.Path(QStringLiteral("port.out"));
    TNormalSet dialog(rig.context());
    ClickSet(dialog);
    QFile port(rig.context().currentPortName);
    ASSERT_TRUE(port.open(QIODevice::ReadOnly));
    // The whole frame exactly once: nothing is sent a second time for an answer.
    EXPECT_EQ(port.readAll(), kInkQueryFrame);
    EXPECT_EQ(rig.BoxTexts(), QStringList{rig.text().SetPrinterSuccessI});
    EXPECT_TRUE(rig.Frames().isEmpty());  // not through the spooler or USB

    // A port file that cannot be written.
    rig.Forget();
    // The folder does not exist, so the file cannot be created. Forget has dropped the success
    // box, which leaves the failure as the only box counted.
    rig.context().currentPortName = rig.files.Path(QStringLiteral("no-such-folder/port.out"));
    ClickSet(dialog);
    ASSERT_EQ(rig.Boxes().size(), 1);
    EXPECT_EQ(rig.Boxes()[0].text, rig.text().SetPrinterFail);
    EXPECT_EQ(rig.Boxes()[0].icon, MsgIcon::Error);
}

TEST(NormalSetDialog, AlignmentItemIsWrittenButNotReadBack) {
    ToolRigSetup setup;
    setup.menuEdits.append({QStringLiteral("Icon=Ink_Selftest\n"), QStringLiteral("Icon=Ink_Adjust\n")});
    // The rig looks the item up by the icon, so it must be given the new name that the edit puts
    // in. The command stays the ink query, so the different outcome comes from the icon alone.
    SampleMenuToolRig rig(kMaintenancePage, QStringLiteral("NormalSet"), QStringLiteral("Ink_Adjust"), setup);
    TNormalSet dialog(rig.context());
    ClickSet(dialog);
    EXPECT_EQ(rig.Frames(), QList<QByteArray>{kInkQuery});
    EXPECT_EQ(rig.BoxTexts(), QStringList{rig.text().SetPrinterSuccessI});
    // Success is reported for the write, yet the flag stays false because no answer was read.
    EXPECT_FALSE(dialog.m_bHasSetPrinter);
}

TEST(NormalSetDialog, SilentPrinterMeansTheSettingIsNotConfirmed) {
    SampleMenuToolRig rig = RawItemRig();
    emu::FaultPlan silent;
    silent.silent = true;
    rig.printer().SetFaults(silent);
    TNormalSet dialog(rig.context());
    ClickSet(dialog);
    // The query for the answer does go out; it is the reply that is missing.
    EXPECT_EQ(rig.Frames(), (QList<QByteArray>{kInkQuery, kInkQuery}));
    EXPECT_EQ(rig.BoxTexts(), QStringList{rig.text().SetPrinterTimeout});
    EXPECT_TRUE(dialog.lblReturn->text().isEmpty());
    EXPECT_EQ(dialog.btnCancel->text(), rig.text().ParametersBtnCancel);

    // Without read confirmation the dialog shows what it has and says nothing.
    rig.Forget();
    // The printer is still silent here. Only the confirmation is switched off, so the second click
    // shows that the timeout box depends on it.
    rig.context().menu->SetAffirmReadDisableStatus(true);
    ClickSet(dialog);
    EXPECT_TRUE(rig.BoxTexts().isEmpty());
    EXPECT_EQ(dialog.btnCancel->text(), rig.text().ParametersBtnReturn);
}

// Answer positions the printer's answer does not reach are never shown: the answer to the ink
// query is 10 bytes, so bytes 6 .. 45 are not all there.
TEST(NormalSetDialog, PositionsBeyondTheAnswerAreAFailedRead) {
    // Offset 6 with 40 bytes needs bytes 6 to 45, but the last byte of a 10 byte answer is number
    // 9.
    SampleMenuToolRig rig = RawItemRig(WithTitles(QStringLiteral("6"), QStringLiteral("40")));
    TNormalSet dialog(rig.context());
    ClickSet(dialog);
    EXPECT_EQ(rig.Frames(), (QList<QByteArray>{kInkQuery, kInkQuery}));
    EXPECT_EQ(rig.BoxTexts(), QStringList{rig.text().SetPrinterTimeout});
    EXPECT_TRUE(dialog.lblReturn->text().isEmpty());
    // The bytes that did arrive are not kept either: a read counts whole or not at all.
    EXPECT_TRUE(dialog.m_iPrinterItemValue.isEmpty());
}

// Value titles that name no place in the answer buffer are refused before anything is sent.
TEST(NormalSetDialog, TitlesThatAreNoPositionsAreRefusedAndNothingIsSent) {
    // In turn: an offset that is no number, a count with a fraction, a negative offset, a range
    // that would end at byte 1099, and an offset one above the largest signed 32-bit number.
    const std::pair<const char*, const char*> rows[] = {
        {"six", "1"}, {"6", "1.5"}, {"-1", "2"}, {"1000", "100"}, {"2147483648", "1"}};
    for (const auto& [offset, count] : rows) {
        // The titles are part of the menu text, so each row needs a rig of its own.
        SampleMenuToolRig rig = RawItemRig(WithTitles(QLatin1String(offset), QLatin1String(count)));
        TNormalSet dialog(rig.context());
        ClickSet(dialog);
        EXPECT_TRUE(rig.Frames().isEmpty()) << offset << " " << count;
        ASSERT_EQ(rig.Boxes().size(), 1) << offset << " " << count;
        EXPECT_EQ(rig.Boxes()[0].icon, MsgIcon::Error);
        // The message quotes both titles as they stand in the menu and, below, names the item, so
        // that the faulty entry can be found.
        EXPECT_TRUE(rig.Boxes()[0].text.contains(
            QStringLiteral("\"%1\", \"%2\"").arg(QLatin1String(offset), QLatin1String(count))))
            << rig.Boxes()[0].text.toStdString();
        EXPECT_TRUE(rig.Boxes()[0].text.contains(QStringLiteral("Ink level raw data")));
        // The dialog stays usable.
        EXPECT_TRUE(dialog.btnSet->isEnabled());
    }
}

TEST(NormalSetDialog, RepeatedClicksKeepTheAnswerTextBounded) {
    SampleMenuToolRig rig = RawItemRig();
    TNormalSet dialog(rig.context());
    // Ten clicks more than the text has room for, each bringing one more byte.
    for (int click = 0; click < directcommand::kShownAnswerBytesMax + 10; ++click) ClickSet(dialog);
    EXPECT_TRUE(rig.BoxTexts().isEmpty());
    // Each byte takes three characters, two hex digits and a space. All the answers are alike
    // here, so the check fixes the length of the text; 64 is hex for 100 percent.
    EXPECT_EQ(dialog.lblReturn->text().size(), directcommand::kShownAnswerBytesMax * 3);
    EXPECT_TRUE(dialog.lblReturn->text().endsWith(QStringLiteral("64 ")));  // the printer's full ink level
}

TEST(NormalSetDialog, CloseAfterASettingAccepts) {
    SampleMenuToolRig rig = RawItemRig();
    TNormalSet dialog(rig.context());
    dialog.show();
    QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
    // Closed without a setting, the same button rejects; after a confirmed one it accepts, which
    // lets the caller tell the two apart. The dialog is shown again between the two halves because
    // the first click closed it.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    dialog.show();
    ClickSet(dialog);
    QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace ps

namespace ps {
namespace {

TEST(NormalSetScreenshot, English) {
    if (qEnvironmentVariableIsEmpty("PS_WRITE_SCREENSHOTS")) GTEST_SKIP() << "set PS_WRITE_SCREENSHOTS to write it";
    test::SampleMenuToolRig rig = RawItemRig();
    TNormalSet dialog(rig.context());
    dialog.show();
    ClickSet(dialog);
    // The second click appends, so the picture shows an answer text of two bytes.
    ClickSet(dialog);
    test::SaveToolScreenshot(dialog, QStringLiteral("UNormalSet.png"));
}

}  // namespace
}  // namespace ps
