// Every item of the sample menus, clicked in the main view, opens a dialog, and the one the item
// asks for; between them the items reach every tool dialog.

#include "app/ItemDialogs.h"
#include "app/uMain2.h"
#include "widgets/ToolDialog.h"

#include "comm/ExchangeScope.h"
#include "support/EmulatorRig.h"
#include "support/WindowsContext.h"

#include <QApplication>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace ps {
namespace {

using test::EmulatorRig;
using test::EmulatorRigOptions;
using test::WindowsContext;

constexpr std::uint8_t kPageAdvance = 0;

// A window as the user gets it: of its designed size (or, for a dialog whose size follows its
// content, the fixed size it chose), with every control it shows given room.
void CheckWindowShape(const QWidget& window) {
    const QString name = QString::fromLatin1(window.metaObject()->className());
    if (const auto* tool = qobject_cast<const ToolDialog*>(&window)) {
        EXPECT_EQ(window.size(), tool->DesignedSize()) << qPrintable(name);
    }
    EXPECT_EQ(window.minimumSize(), window.size()) << qPrintable(name) << " can be resized";
    EXPECT_EQ(window.maximumSize(), window.size()) << qPrintable(name) << " can be resized";
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisible()) continue;
        EXPECT_FALSE(control->size().isEmpty()) << qPrintable(name) << ": " << qPrintable(control->objectName())
                                                << " is " << control->width() << " x " << control->height();
    }
}

// The class name of the modal dialog that a click opened, once its read on show has ended (the
// dialog is closed then); empty when the click opened none.
QString ModalOpenedBy(const AppContext& context, const std::function<void()>& click) {
    QString opened;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || ExchangeInProgress(context)) return;
        poll.stop();
        opened = QString::fromLatin1(modal->metaObject()->className()).remove(QStringLiteral("ps::"));
        CheckWindowShape(*modal);
        modal->close();
    });
    poll.start();
    click();
    return opened;
}

class SampleMenuItems : public testing::TestWithParam<const char*> {};

TEST_P(SampleMenuItems, EveryItemOpensTheDialogItAsksFor) {
    const QString menu = QStringLiteral(PS_SOURCE_DIR "/resources/Scheme/") + QLatin1String(GetParam());
    EmulatorRigOptions options;
    options.menuFile = menu;
    EmulatorRig rig(options);
    WindowsContext windows(rig, menu);
    AppContext& context = *windows.context;
    context.runMode = kPageAdvance;
    context.currentPageId = kPageAdvance;

    TfrmMainView2 view(context);
    QString requested;
    QObject::connect(&view, &TfrmMainView2::dialogRequested, &view, [&](const QString& className) {
        requested = className;
        EXPECT_TRUE(OpenItemDialog(context, className, &view)) << qPrintable(className);
    });
    view.show();

    QSet<QString> opened;
    int items = 0;
    // Advanced, base and maintenance pages, in the order the page button leads.
    for (int page = 0; page < 3; ++page) {
        const std::uint8_t pageId = context.currentPageId;
        const int count = std::min(context.menu->GetItemLength(pageId), int(TfrmMainView2::kSlotCount));
        ASSERT_GT(count, 0) << int(pageId);
        for (int i = 0; i < count; ++i) {
            TSettingItem item;
            ASSERT_TRUE(context.menu->GetItem(pageId, i, item));
            requested.clear();
            const QString dialog = ModalOpenedBy(context, [&] { QTest::mouseClick(view.btn[i], Qt::LeftButton); });
            EXPECT_FALSE(dialog.isEmpty())
                << "page " << int(pageId) << " item " << qPrintable(item.Name) << " opened nothing";
            EXPECT_EQ(dialog, requested) << "page " << int(pageId) << " item " << qPrintable(item.Name);
            opened.insert(dialog);
            ++items;
        }
        QTest::mouseClick(view.btnMode, Qt::LeftButton);
    }
    EXPECT_EQ(context.currentPageId, kPageAdvance);  // round the three pages
    EXPECT_GE(items, 30);

    if (QLatin1String(GetParam()) == QLatin1String("TX-300_Settings.Dat")) {
        QSet<QString> all;
        for (const char* name : {"TfrmSetItem", "TfrmInkSet", "THorizontal", "TFormFeedPrecision", "TInquiry",
                                 "TInquiry2", "TInkDry", "TBMset", "TTime", "TLock", "TNormalSet"})
            all.insert(QLatin1String(name));
        EXPECT_EQ(opened, all);
    }
}

INSTANTIATE_TEST_SUITE_P(Menus, SampleMenuItems,
                         testing::Values("TX-300_Settings.Dat", "TX-300_Settings_v1.Dat", "TX-310_Settings.Dat"));

}  // namespace
}  // namespace ps
