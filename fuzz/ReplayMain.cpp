// Runs a fuzz target's entry point once on every file of its corpus, without libFuzzer, so the
// ordinary test run covers the corpus. Arguments: corpus folders or files. A failed invariant
// aborts; the file it was running on is named first.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <csignal>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

QByteArray g_current;

extern "C" void NameCurrentFile(int) {
    std::fprintf(stderr, "while replaying %s\n", g_current.constData());
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

QStringList CorpusFiles(const QString& argument) {
    if (QFileInfo(argument).isFile()) return {argument};
    QStringList files;
    QDirIterator it(argument, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files.append(it.next());
    files.sort();
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGABRT, NameCurrentFile);
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        for (const QString& path : CorpusFiles(QString::fromLocal8Bit(argv[i]))) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            g_current = path.toLocal8Bit();
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   static_cast<std::size_t>(bytes.size()));
            ++replayed;
        }
    }
    std::printf("%d corpus files replayed\n", replayed);
    // An empty corpus would pass without testing anything.
    return replayed > 0 ? 0 : 1;
}
