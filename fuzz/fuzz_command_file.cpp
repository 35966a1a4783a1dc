// The command files of maintenance jobs (application/vnd.cups-command), which any user who may
// print can send to the filter. A file read back from its commands gives the same commands.

#include "FuzzCheck.h"

#include "cupsfilter/CommandFile.h"

using namespace ps;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<QList<cupsfilter::FilterCommand>> commands = cupsfilter::ParseCommandFile(file, &error);
    FUZZ_CHECK(commands.has_value() == error.isEmpty());
    if (!commands) return 0;
    FUZZ_CHECK(file.size() <= cupsfilter::kMaxCommandFileBytes);
    FUZZ_CHECK(commands->size() <= file.count('\n'));
    QByteArray again("#CUPS-COMMAND\n");
    for (const cupsfilter::FilterCommand& command : *commands) {
        FUZZ_CHECK(!command.name.isEmpty() && !command.name.startsWith(QLatin1Char('#')));
        const QStringList words = QStringList(command.name) + command.arguments;
        for (const QString& word : words)
            for (const QChar c : word) FUZZ_CHECK(!c.isSpace());
        again += words.join(QLatin1Char(' ')).toUtf8() + '\n';
    }
    const std::optional<QList<cupsfilter::FilterCommand>> reread = cupsfilter::ParseCommandFile(again, &error);
    FUZZ_CHECK(reread.has_value() && reread->size() == commands->size());
    for (qsizetype i = 0; i < commands->size(); ++i) {
        FUZZ_CHECK(reread->at(i).name == commands->at(i).name);
        FUZZ_CHECK(reread->at(i).arguments == commands->at(i).arguments);
    }
    return 0;
}
