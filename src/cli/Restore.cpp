/*
 * Writes a profile's values to one printer and reports what came of it. RestoreToPrinter times a
 * call of Restore, which opens a session, compares identities, matches the profile's items to the
 * menu and reads the current values. Only after a backup of those values is on disk does it write.
 * A failure before the writes ends the run with an exit code and an error, while a single item
 * that does not fit is noted and the others go on. The finished report turns itself into JSON or
 * one line of text.
 */
#include "cli/Restore.h"

#include "cli/ItemValues.h"
#include "cli/PrinterSession.h"

#include <QElapsedTimer>

#include <memory>

namespace ps::cli {
namespace {

// One profile item matched to this printer's menu. current stays kNoValue until the pages are
// read, and afterwards if the printer gave no value for the setting.
struct Planned {
    ItemRef ref;
    std::int32_t wanted = 0;
    std::int32_t current = kNoValue;
};

// The menu item a profile item stands for: same page and id, else same page and Name, else the
// same Name on any page.
std::optional<ItemRef> Match(const TSchemeOptions2& menu, const ProfileItem& item) {
    // Within each step the first hit in the order of Settings wins. An id counts only on the
    // item's own page; a setting that sits on another page here is found by Name.
    const QList<ItemRef> settings = Settings(menu);
    for (const ItemRef ref : settings) {
        const TSettingItem candidate = ItemAt(menu, ref);
        if (ref.page == item.page && !item.id.isEmpty() && ItemId(candidate) &&
            IdText(*ItemId(candidate)).compare(item.id, Qt::CaseInsensitive) == 0)
            return ref;
    }
    // The whole menu is searched for a Name on the same page before any other page counts. An item
    // "Speed" of page 101 takes the "Speed" of page 101 even if page 100 lists one earlier.
    for (const bool samePage : {true, false})
        for (const ItemRef ref : settings)
            if ((!samePage || ref.page == item.page) &&
                ItemAt(menu, ref).Name.compare(item.name, Qt::CaseInsensitive) == 0)
                return ref;
    return std::nullopt;
}

// " x1 " and "X1" are the same. Two empty texts are equal too, so the serial check tests for
// emptiness before it calls this.
bool SameText(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

}  // namespace

QJsonObject RestoreReport::Json() const {
    QJsonObject json{
        {QStringLiteral("printer"), printer},     {QStringLiteral("exitCode"), static_cast<int>(exit)},
        {QStringLiteral("differing"), differing}, {QStringLiteral("written"), written},
        {QStringLiteral("verified"), verified},   {QStringLiteral("elapsedMs"), elapsedMs},
        {QStringLiteral("items"), items},         {QStringLiteral("skipped"), QJsonArray::fromStringList(skipped)}};
    // The optional keys are left out when there is nothing to tell, so a reader tests for their
    // presence and not for an empty value.
    if (!error.isEmpty()) json.insert(QStringLiteral("error"), error);
    if (!backupFile.isEmpty()) json.insert(QStringLiteral("backup"), backupFile);
    if (!fallback.isEmpty()) json.insert(QStringLiteral("fallback"), fallback);
    if (!unconfirmed.isEmpty()) json.insert(QStringLiteral("unconfirmed"), QJsonArray::fromStringList(unconfirmed));
    return json;
}

// The order of the tests matters: an error hides the counts, and no differences comes before the
// wording for a run without writes. A check with three differing items and exit Done reads "3 to
// change"; after writes of which two were confirmed it reads "verified 2 of 3", followed by the
// unconfirmed ones.
QString RestoreReport::Summary() const {
    if (!error.isEmpty()) return QStringLiteral("%1: %2").arg(printer, error);
    if (differing == 0) return QStringLiteral("%1: nothing to change").arg(printer);
    if (written == 0 && verified == 0 && exit == Exit::Done)
        return QStringLiteral("%1: %2 to change").arg(printer).arg(differing);
    QString summary = QStringLiteral("%1: verified %2 of %3").arg(printer).arg(verified).arg(differing);
    if (!unconfirmed.isEmpty()) summary += QStringLiteral(" (%1)").arg(unconfirmed.join(QStringLiteral("; ")));
    return summary;
}

namespace {

// WriteValues near the end is the one place that asks for settings to be written, and every stop
// lies before it. A new check belongs above that call, and above the backup if it can refuse the
// restore.
RestoreReport Restore(const Services& services, const QString& printerName, const Profile& profile,
                      const RestoreOptions& options, const std::function<void()>& onWritten) {
    RestoreReport report;
    report.printer = printerName;
    // Sets the exit code and error and returns a copy of the report. What was collected so far,
    // such as the skipped items, stays in it, but an exit code set earlier is replaced.
    const auto stop = [&report](Exit exit, const QString& error) {
        report.exit = exit;
        report.error = error;
        return report;
    };
    Exit exit = Exit::Done;
    QString error;
    const std::unique_ptr<PrinterSession> session = PrinterSession::Open(services, printerName, exit, error);
    if (!session) return stop(exit, error);

    const PrinterAnswer<Identity> read = ReadIdentity(*session);
    if (!read)
        return stop(Exit::Communication,
                    QStringLiteral("nothing written: the printer %1 (the model query)").arg(NoAnswerText(read.why())));
    const Identity& identity = *read;
    // Only force gets past a different model; clone relaxes nothing but the serial number check
    // below.
    if (!options.force && !SameText(identity.model, profile.identity.model))
        return stop(Exit::Identity,
                    QStringLiteral("the profile is of model %1, the printer is a %2 (--force writes it all the same)")
                        .arg(profile.identity.model, identity.model));
    // Compared only when both sides have a serial number. A printer not on USB has none in its
    // identity, so there the model alone decides.
    if (!options.force && !options.clone && !identity.serial.isEmpty() && !profile.identity.serial.isEmpty() &&
        !SameText(identity.serial, profile.identity.serial))
        return stop(Exit::Identity,
                    QStringLiteral("the profile was taken from serial number %1, this printer is %2: a clone "
                                   "needs --clone")
                        .arg(profile.identity.serial, identity.serial));

    QList<Planned> plan;
    for (const ProfileItem& item : profile.items) {
        const std::optional<ItemRef> ref = Match(session->Menu(), item);
        if (!ref) {
            // An item the menu lacks leaves the exit code as it is, whereas a value that is not
            // allowed raises it to at least Usage. Neither stops the remaining items.
            report.skipped.append(QStringLiteral("%1 (%2): not in this printer's menu").arg(item.name, item.id));
            continue;
        }
        if (!ValueAllowed(ItemAt(session->Menu(), *ref), item.value)) {
            // As set refuses it: bad input, whatever else is written.
            report.skipped.append(
                QStringLiteral("%1: the value %2 is not allowed here").arg(item.name).arg(item.value));
            report.exit = Worse(report.exit, Exit::Usage);
            continue;
        }
        plan.append({*ref, item.value, kNoValue});
    }
    // Every setting of the pages the profile touches: one page read each, and the backup below
    // needs none of them read again.
    QList<std::uint8_t> pages;
    for (const Planned& p : plan)
        if (!pages.contains(p.ref.page)) pages.append(p.ref.page);
    QList<ItemValue> current;
    for (const ItemRef ref : Settings(session->Menu()))
        if (pages.contains(ref.page)) current.append({ref, kNoValue});
    if (!ReadPageValues(*session, current, error)) return stop(Exit::Communication, error);
    QList<Planned> differing;
    for (Planned& p : plan) {
        for (const ItemValue& v : current)
            if (v.ref == p.ref) p.current = v.value;
        // A setting the printer gave no value for still holds kNoValue, so it counts as differing
        // from a real wanted value. The comparison with the backup below then catches it unless
        // force is set.
        if (p.current != p.wanted) differing.append(p);
    }
    report.differing = static_cast<int>(differing.size());
    // Adds one line to the report's items. An unknown old value becomes JSON null under "from",
    // while "readBack" is absent when there is no value to show.
    const auto entry = [&](const Planned& p, const QString& status, std::int32_t readBack) {
        const TSettingItem item = ItemAt(session->Menu(), p.ref);
        QJsonObject json{{QStringLiteral("name"), item.Name},
                         {QStringLiteral("id"), ItemId(item) ? IdText(*ItemId(item)) : QString()},
                         {QStringLiteral("page"), p.ref.page},
                         {QStringLiteral("index"), p.ref.index},
                         {QStringLiteral("from"), p.current == kNoValue ? QJsonValue() : QJsonValue(p.current)},
                         {QStringLiteral("to"), p.wanted},
                         {QStringLiteral("toTitle"), ValueTitle(session->Menu(), p.ref, p.wanted)},
                         {QStringLiteral("status"), status}};
        if (readBack != kNoValue) json.insert(QStringLiteral("readBack"), readBack);
        report.items.append(json);
    };
    // A check leaves here, before the backup, so it creates no file. So does a restore with
    // nothing to change, which would otherwise push an older backup out of the kept ones.
    if (options.check || differing.isEmpty()) {
        for (const Planned& p : differing) entry(p, QStringLiteral("would-change"), kNoValue);
        return report;
    }

    // Before the first write: the printer's current values, so that this restore can be undone.
    const std::optional<Profile> before = TakeProfile(*session, error, current);
    if (!before) return stop(Exit::Communication, error);
    // Only what the backup holds can be undone: an item it lacks is not written.
    if (!options.force) {
        QStringList lacking;
        for (const Planned& p : differing) {
            // Page and index identify the setting here because the backup was taken with this
            // session's own menu. Items from a profile file may come from another menu, which is
            // why Match goes by id and Name.
            const bool held = std::any_of(before->items.cbegin(), before->items.cend(), [&](const ProfileItem& b) {
                return b.page == p.ref.page && b.index == p.ref.index;
            });
            if (!held) lacking.append(ItemAt(session->Menu(), p.ref).Name);
        }
        // One setting without an old value stops the whole restore, not just that item.
        if (!lacking.isEmpty())
            return stop(Exit::Communication,
                        QStringLiteral("nothing written: the printer gave no value for %1 before the restore, so it "
                                       "could not be undone (--force writes it all the same)")
                            .arg(lacking.join(QStringLiteral(", "))));
    }
    // The backup has to be on disk before the first write, and force does not waive that: an empty
    // path ends the run.
    report.backupFile = SaveRestoreBackup(services, *before, error);
    if (report.backupFile.isEmpty()) return stop(Exit::Communication, QStringLiteral("nothing written: ") + error);

    // Built in the order of differing, because the loop below pairs results.at(i) with
    // differing.at(i).
    QList<ItemValue> wanted;
    for (const Planned& p : differing) wanted.append({p.ref, p.wanted});
    const WrittenValues writes = WriteValues(*session, wanted, options.itemByItem, [&onWritten](qsizetype) {
        // onWritten is empty by default, and calling an empty std::function throws.
        if (onWritten) onWritten();
    });
    report.fallback = writes.fallback;
    // All writes are over by now, so a failed item affects only the report. Taken and confirmed
    // are counted apart: three writes taken with two confirmed give written 3 and verified 2.
    for (qsizetype i = 0; i < differing.size(); ++i) {
        const Planned& p = differing.at(i);
        const WriteCheck& written = writes.results.at(i);
        const QString status = WriteStatus(written);
        if (written.Written()) ++report.written;
        if (written.Confirmed()) ++report.verified;
        // A write that failed with BadCommand is listed as skipped, with its detail put on one
        // line by simplified(). Every other write that was not confirmed goes to unconfirmed.
        if (written.verdict == WriteVerdict::Failed && written.why == NoAnswer::BadCommand)
            report.skipped.append(written.detail.simplified());
        else if (!written.Confirmed())
            report.unconfirmed.append(WriteProblem(ItemAt(session->Menu(), p.ref), p.wanted, written));
        // Worse carries the exit code from item to item, so a later success does not hide an
        // earlier failure.
        report.exit = Worse(report.exit, WriteExit(written));
        entry(p, status, HeldValue(written));
    }
    return report;
}

}  // namespace

// Every return of Restore passes through here, so elapsedMs is also set for a run that stopped
// early, and it includes opening the session and the backup.
RestoreReport RestoreToPrinter(const Services& services, const QString& printerName, const Profile& profile,
                               const RestoreOptions& options, const std::function<void()>& onWritten) {
    QElapsedTimer timer;
    timer.start();
    RestoreReport report = Restore(services, printerName, profile, options, onWritten);
    report.elapsedMs = timer.elapsed();
    return report;
}

}  // namespace ps::cli
