// Every installed program answers --version with its name and the project's version, and
// --help with a usage text that mentions --version, without a display and with status 0; its
// manual page names the same options and environment variables as its --help.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One test parameter. name is the text expected in the output and also picks the manual page,
// while path is what gets launched. GoogleTest finds PrintTo by argument-dependent look-up, so a
// failure shows the program's name instead of the raw bytes of the struct.
struct Program {
    std::string name;
    std::string path;
    friend void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }
};

// The installed programs the build names, "NAME=PATH|NAME=PATH".
std::vector<Program> InstalledPrograms() {
    std::vector<Program> programs;
    // Empty segments are dropped, so a trailing or doubled '|' adds no program with an empty path.
    for (const QString& pair : QString::fromUtf8(PS_INSTALLED_PROGRAMS).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // The first '=' is the separator, so a path may itself contain one: "a=/x=y" gives name
        // "a" and path "/x=y".
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        programs.push_back({pair.left(eq).toStdString(), pair.mid(eq + 1).toStdString()});
    }
    return programs;
}

class ProgramsTest : public ::testing::TestWithParam<Program> {
protected:
    // The defaults describe a run that never ended, so a Run that nobody filled in cannot pass for
    // a success with status 0.
    struct Run {
        bool finished = false;
        int exitCode = -1;
        QString out;
    };

    static Run Start(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A display taken from the caller's session would hide a program that needs one just to
        // answer. QT_QPA_PLATFORM goes too, because a test run often sets it to "offscreen", which
        // would hide the same fault.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(environment);
        process.start(QString::fromStdString(GetParam().path), arguments);
        Run run;
        // Blocks for up to 20 seconds. The result is false on a timeout and also when the program
        // could not be started, so the tests assert finished before they look at the status or the
        // text.
        run.finished = process.waitForFinished(20000);
        run.exitCode = process.exitCode();
        // Standard output alone is collected: a version or usage text written to standard error
        // leaves out empty and fails the tests.
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        return run;
    }
};

TEST_P(ProgramsTest, VersionNamesTheProgramAndTheProjectVersion) {
    const Run run = Start({QStringLiteral("--version")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    // The whole output is compared, so an extra line or a missing final newline fails. Both values
    // go into one arg() call, which fills the markers in a single pass; a '%' sequence inside the
    // name is not replaced again.
    EXPECT_EQ(run.out, QStringLiteral("%1 %2\n").arg(QString::fromStdString(GetParam().name),
                                                     QLatin1String(PS_PROJECT_VERSION)));
}

TEST_P(ProgramsTest, HelpShowsTheUsageAndTheVersionOption) {
    const Run run = Start({QStringLiteral("--help")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains(QLatin1String("Usage:"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QLatin1String("--version"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QString::fromStdString(GetParam().name))) << run.out.toStdString();
}

// The options (-x, --name) and environment variables a text names. A manual page is read as
// its text: font changes dropped, "\-" a hyphen.
QSet<QString> Names(QString text, const QString& pattern) {
    // The page's "\fB\-\-help\fR" first becomes "\-\-help" and then "--help". Without the second
    // step the option pattern would find no hyphen to start from.
    text.replace(QRegularExpression(QStringLiteral(R"(\\f[BIRP])")), QString())
        .replace(QStringLiteral("\\-"), QStringLiteral("-"));
    QSet<QString> names;
    // The pattern must have a first group, since that is what gets collected. Being a set, the
    // result counts a name once however often the text repeats it.
    QRegularExpressionMatchIterator it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext()) names.insert(it.next().captured(1));
    return names;
}

// Returns the names in wanted that present lacks, or "" if there are none, so comparing with ""
// puts the missing names into the failure message. Sorting is needed because a QSet has no fixed
// order.
std::string Missing(const QSet<QString>& wanted, const QSet<QString>& present) {
    QStringList missing = (wanted - present).values();
    missing.sort();
    return missing.join(QStringLiteral(", ")).toStdString();
}

TEST_P(ProgramsTest, ManualPageNamesTheOptionsAndVariablesOfTheHelp) {
    const Run run = Start({QStringLiteral("--help")});
    ASSERT_TRUE(run.finished);
    QFile file(QStringLiteral(PS_SOURCE_DIR "/packaging/man/%1.1").arg(QString::fromStdString(GetParam().name)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QString page = QString::fromUtf8(file.readAll());
    // The look-behind lets an option start only where no word character or hyphen precedes it:
    // "printer-settings" yields no "-settings", and "--version" is not found again as "-version".
    // A letter must follow the hyphens, so "-1" is no option.
    const QString option = QStringLiteral(R"((?<![\w-])(--?[A-Za-z][A-Za-z0-9-]*))");
    const QString variable = QStringLiteral(R"(\b(PRINTER_SETTINGS_[A-Z_]+|XDG_[A-Z_]+|CUPS_SERVER|TMPDIR)\b)");
    const QSet<QString> helpOptions = Names(run.out, option);
    const QSet<QString> pageOptions = Names(page, option);
    // With no options found in the help, the next check would have nothing to miss and would pass.
    EXPECT_FALSE(helpOptions.isEmpty());
    EXPECT_EQ(Missing(helpOptions, pageOptions), "") << "in --help, not in the manual page";
    // Short options in a page's examples may be another program's (lpadmin -p).
    QSet<QString> pageLongOptions;
    // Short options are left out in this direction alone; one that --help lists must still be in
    // the page.
    for (const QString& name : pageOptions)
        if (name.startsWith(QStringLiteral("--"))) pageLongOptions.insert(name);
    EXPECT_EQ(Missing(pageLongOptions, helpOptions), "") << "in the manual page, not in --help";
    const QSet<QString> helpVariables = Names(run.out, variable);
    const QSet<QString> pageVariables = Names(page, variable);
    EXPECT_EQ(Missing(helpVariables, pageVariables), "") << "in --help, not in the manual page";
    EXPECT_EQ(Missing(pageVariables, helpVariables), "") << "in the manual page, not in --help";
}

INSTANTIATE_TEST_SUITE_P(Installed, ProgramsTest, ::testing::ValuesIn(InstalledPrograms()),
                         [](const ::testing::TestParamInfo<Program>& p) {
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // so "printer-settings" becomes "printer_settings". The results must
                             // stay unique: two programs that differ just in '-' and '_' would
                             // clash.
                             std::string name = p.param.name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// The parameterised tests cover whatever the list holds, so none of them would notice if the main
// program dropped out of it.
TEST(InstalledPrograms, TheMainProgramIsAmongThem) {
    bool found = false;
    for (const Program& p : InstalledPrograms()) found = found || p.name == "printer-settings";
    EXPECT_TRUE(found);
}

}  // namespace
