// The command line's profile reader on any text. A text it takes is within the bounds it
// promises, and the profile written out again reads back as the same profile.

#include "FuzzCheck.h"

#include "cli/Profile.h"

#include <QJsonDocument>

using namespace ps;
using namespace ps::cli;

namespace {

bool SameProfile(const Profile& a, const Profile& b) {
    if (a.printer != b.printer || a.taken != b.taken || a.identity.model != b.identity.model ||
        a.identity.serial != b.identity.serial || a.identity.mechanism != b.identity.mechanism ||
        a.identity.menuVersion != b.identity.menuVersion || a.items.size() != b.items.size())
        return false;
    for (qsizetype i = 0; i < a.items.size(); ++i) {
        const ProfileItem& x = a.items.at(i);
        const ProfileItem& y = b.items.at(i);
        if (x.page != y.page || x.index != y.index || x.name != y.name || x.id != y.id || x.value != y.value ||
            x.title != y.title)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<Profile> profile = ProfileFromJson(text, error);
    if (!profile) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(profile->items.size() <= kMaxProfileItems);
    const QByteArray written = QJsonDocument(ProfileJson(*profile)).toJson();
    QString again;
    const std::optional<Profile> reread = ProfileFromJson(written, again);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(SameProfile(*profile, *reread));
    return 0;
}
