#pragma once

// What one exchange with the printer came to: the reply or the value it carried, or why there
// is none. Every read, write, menu download and tool step returns one, and every front end
// (the windows, the command line, the exchange log) derives what it says from it, so that a
// time-out, a wrong reply and a printer that was never asked are told apart everywhere.

#include "base/ExchangeLog.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace ps {

// Why an exchange gave no usable answer.
enum class NoAnswer : std::uint8_t {
    // Refused before anything was sent:
    Offline,     // the spooler does not know the printer, or it is offline
    NoSpooler,   // the print spooler cannot be reached
    Busy,        // the printer's status byte says it is still working
    JobsQueued,  // jobs are waiting in the printer's queue
    NoInkBox,    // the printer has no ink box
    NoMenu,      // no menu is loaded: its settings time every exchange
    BadCommand,  // the menu's command cannot be sent as it stands, or the value does not fit
    NoDevice,    // a USB port whose device is not among the printer devices
    // Sent, or tried:
    NotDelivered,  // the command did not go out whole
    TimedOut,      // no reply came in time
    WrongReply,    // a reply came without the expected frame, or answering another request
    ShortReply,    // the reply stops before its value
};

// Refused before anything was sent: the printer was not asked.
constexpr bool NothingWasSent(NoAnswer why) {
    return why < NoAnswer::NotDelivered;
}

// "did not answer in time", "is offline", ...: what the command line and the log say.
QString NoAnswerText(NoAnswer why);
// What a failed query says after the printer's name: "did not answer the ink level query",
// "... properly" for a wrong or short reply, "is offline (the ink level query)" and the like.
QString QueryFailureText(NoAnswer why, const QString& query);
// The exchange log's outcome for it.
ExchangeOutcome LoggedOutcome(NoAnswer why);

// A successful exchange that carries nothing beyond its success.
struct Delivered {};

template <typename T>
class PrinterAnswer {
public:
    PrinterAnswer(T value) : m_value(std::move(value)) {}  // NOLINT: an answer is its value
    PrinterAnswer(NoAnswer why, QString detail = {}) : m_why(why), m_detail(std::move(detail)) {}  // NOLINT

    bool has_value() const { return m_value.has_value(); }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return *m_value; }
    T& operator*() { return *m_value; }
    const T* operator->() const { return &*m_value; }
    T value_or(T other) const { return m_value.value_or(std::move(other)); }
    // The value alone, for code that needs no reason.
    operator std::optional<T>() const { return m_value; }  // NOLINT
    friend bool operator==(const PrinterAnswer& answer, const T& value) {
        return answer.has_value() && *answer == value;
    }

    // Only without a value: why not, and a text for the user where the reason alone is too
    // little (which item's command could not be built, which id a wrong reply carried).
    NoAnswer why() const { return m_why; }
    const QString& detail() const { return m_detail; }

    // The same reason for an answer of another kind.
    template <typename U>
    PrinterAnswer<U> Failed() const {
        return PrinterAnswer<U>(m_why, m_detail);
    }

private:
    std::optional<T> m_value;
    NoAnswer m_why = NoAnswer::TimedOut;
    QString m_detail;
};

using Delivery = PrinterAnswer<Delivered>;

// A write that is read back: what the printer holds afterwards, compared with what was written.
enum class WriteVerdict : std::uint8_t {
    Confirmed,       // the read-back gave the value written
    Kept,            // the read-back gave another value (held): the printer did not take it
    NotConfirmable,  // written, but the menu says values cannot be read back (AffirmReadDisable)
    Unconfirmed,     // written, but the read-back brought no value (why says what happened)
    Failed,          // not written: refused before sending or not delivered (why)
};

struct WriteCheck {
    WriteVerdict verdict = WriteVerdict::Failed;
    std::int32_t held = 0;                  // Confirmed, Kept: the value the printer holds
    NoAnswer why = NoAnswer::NotDelivered;  // Unconfirmed, Failed
    QString detail;                         // Unconfirmed, Failed: as PrinterAnswer's

    bool Written() const { return verdict != WriteVerdict::Failed; }
    bool Confirmed() const { return verdict == WriteVerdict::Confirmed; }
};

}  // namespace ps
