#pragma once

// The group item dialog: the items of one sub-group (up to eight) side by side, each a titled
// list of its value titles. On show it marks the values a USB printer reports; Set writes the
// chosen value of every item with a selection in one combined command (enter, the items' set
// commands, save). Printers on other ports get the lists without a reading, and Set sends nothing.

#include "protocol/GroupItemCommands.h"
#include "widgets/ToolDialog.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <stdexcept>

class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace ps {

struct AppContext;

// A sub-group number that names no sub-group page; the text is for the user.
class SubGroupOutOfIndexError : public std::runtime_error {
public:
    explicit SubGroupOutOfIndexError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& Message() const { return m_message; }

private:
    QString m_message;
};

class TFormSetGroupItem : public ToolDialog {
    Q_OBJECT

public:
    static constexpr int kItemSlots = 8;
    static constexpr int kDesignClientWidth = 695;
    static constexpr int kDesignClientHeight = 440;
    static constexpr int kOneRowClientHeight = 300;
    static constexpr int kTwoRowsClientHeight = 468;
    static constexpr int kPanelWidth = 170;
    static constexpr int kPanelHeight = 143;
    static constexpr std::array<int, 4> kPanelLefts{3, 174, 345, 519};
    static constexpr std::array<int, 2> kPanelTops{8, 167};
    // Sub-groups 1 .. 64 give the pages 128 .. 191.
    static constexpr std::int32_t kLastSubGroup = 64;
    static constexpr int kFirstPageBeyondSubGroups = 192;

    // parent: the option dialog, over which this one is centred.
    explicit TFormSetGroupItem(AppContext& context, QWidget* parent = nullptr);

    // Caption and sub-group for the next show. Throws SubGroupOutOfIndexError (after the caption
    // has changed) for a sub-group number above 64 or one that gives no sub-group page.
    void SetParameters(const QString& strCaption, std::int32_t iSubGroup);

    // The page id of the sub-group: its number + 127.
    std::uint8_t PageId() const { return m_pm; }

    std::int32_t m_iItems = 0;  // items of the sub-group's page, counted on every show

    // Item k of the page (from 1) uses pnlItemk, lblNamek and lstk: index k - 1 here.
    std::array<QFrame*, kItemSlots> pnlItem{};
    std::array<QLabel*, kItemSlots> lblName{};
    std::array<QListWidget*, kItemSlots> lst{};
    QGroupBox* grp1 = nullptr;
    QLabel* lblInfo = nullptr;
    QFrame* pnlBottom = nullptr;
    QPushButton* btnSet = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    void FormCreate();
    void FormShow() override;
    void btnSetClick();
    void btnCancelClick();
    // Escape and the window's close button answer like Cancel.
    void reject() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void BuildItemPanel(int slot);
    void PlaceBottomControls();
    void FitFormToItems();
    QString NoteText() const;
    void ShowItems();
    void ReadGroupValues();
    void SelectValue(QListWidget* list, std::int32_t itemIndex, std::int32_t value);
    QList<groupitem::Choice> Choices() const;

    AppContext& m_context;
    std::uint8_t m_pm = 128;  // sub-group 1 until SetParameters names another
};

}  // namespace ps
