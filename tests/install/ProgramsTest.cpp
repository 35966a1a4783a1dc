// Every installed program answers --version with its name and the project's version, and
// --help with a usage text that mentions --version, without a display and with status 0.

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Program {
    std::string name;
    std::string path;
    friend void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }
};

// The installed programs the build names, "NAME=PATH|NAME=PATH".
std::vector<Program> InstalledPrograms() {
    std::vector<Program> programs;
    for (const QString& pair : QString::fromUtf8(PS_INSTALLED_PROGRAMS).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        programs.push_back({pair.left(eq).toStdString(), pair.mid(eq + 1).toStdString()});
    }
    return programs;
}

class ProgramsTest : public ::testing::TestWithParam<Program> {
protected:
    struct Run {
        bool finished = false;
        int exitCode = -1;
        QString out;
    };

    static Run Start(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(environment);
        process.start(QString::fromStdString(GetParam().path), arguments);
        Run run;
        run.finished = process.waitForFinished(20000);
        run.exitCode = process.exitCode();
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        return run;
    }
};

TEST_P(ProgramsTest, VersionNamesTheProgramAndTheProjectVersion) {
    const Run run = Start({QStringLiteral("--version")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QStringLiteral("%1 %2\n").arg(QString::fromStdString(GetParam().name), QLatin1String(PS_PROJECT_VERSION)));
}

TEST_P(ProgramsTest, HelpShowsTheUsageAndTheVersionOption) {
    const Run run = Start({QStringLiteral("--help")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains(QLatin1String("Usage:"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QLatin1String("--version"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QString::fromStdString(GetParam().name))) << run.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Installed, ProgramsTest, ::testing::ValuesIn(InstalledPrograms()),
                         [](const ::testing::TestParamInfo<Program>& p) {
                             std::string name = p.param.name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

TEST(InstalledPrograms, TheMainProgramIsAmongThem) {
    bool found = false;
    for (const Program& p : InstalledPrograms()) found = found || p.name == "printer-settings";
    EXPECT_TRUE(found);
}

}  // namespace
