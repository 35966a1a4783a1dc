/*
 * Turns the reasons for a missing answer into wording for the user and into outcomes for the
 * exchange log. The texts are sentence ends without a subject, so that a caller can put "the
 * printer" before them; the query wording falls back on the general one.
 */
#include "comm/PrinterAnswer.h"

namespace ps {

QString NoAnswerText(NoAnswer why) {
    switch (why) {
        case NoAnswer::Offline: return QStringLiteral("is not found or offline");
        case NoAnswer::NoSpooler: return QStringLiteral("cannot be looked up: the print spooler cannot be reached");
        case NoAnswer::Busy: return QStringLiteral("is busy");
        case NoAnswer::JobsQueued: return QStringLiteral("has jobs waiting in its queue");
        case NoAnswer::NoInkBox: return QStringLiteral("has no ink box");
        case NoAnswer::NoMenu: return QStringLiteral("has no menu loaded");
        case NoAnswer::BadCommand: return QStringLiteral("was not asked: the menu's command cannot be sent");
        case NoAnswer::NoDevice: return QStringLiteral("has no USB device of its port's name");
        case NoAnswer::NotDelivered: return QStringLiteral("could not be reached: the command did not go out");
        case NoAnswer::TimedOut: return QStringLiteral("did not answer in time");
        case NoAnswer::WrongReply: return QStringLiteral("did not answer properly (a reply to another request)");
        case NoAnswer::ShortReply: return QStringLiteral("did not answer properly (the reply is cut short)");
    }
    // Reached only by a value outside the listed reasons, since each case returns.
    return {};
}

// For a query named "status", TimedOut gives "did not answer the status query" and Busy gives "is
// busy (the status query)".
QString QueryFailureText(NoAnswer why, const QString& query) {
    switch (why) {
        case NoAnswer::TimedOut: return QStringLiteral("did not answer the %1 query").arg(query);
        case NoAnswer::WrongReply:
        case NoAnswer::ShortReply: return QStringLiteral("did not answer the %1 query properly").arg(query);
        default: return QStringLiteral("%1 (the %2 query)").arg(NoAnswerText(why), query);
    }
}

ExchangeOutcome LoggedOutcome(NoAnswer why) {
    switch (why) {
        case NoAnswer::TimedOut: return ExchangeOutcome::TimeOut;
        case NoAnswer::WrongReply: return ExchangeOutcome::WrongReply;
        case NoAnswer::ShortReply: return ExchangeOutcome::ShortReply;
        // Reasons other than the three reply failures are logged as Refused, NotDelivered and
        // BadCommand among them.
        default: return ExchangeOutcome::Refused;
    }
}

}  // namespace ps
