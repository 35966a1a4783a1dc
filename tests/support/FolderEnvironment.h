#pragma once

#include "platform/Environment.h"

#include <QString>

namespace ps::test {

// An environment whose private folder is a folder the test chose, in English.
class FolderEnvironment final : public Environment {
public:
    explicit FolderEnvironment(QString folder) : m_folder(std::move(folder)) {}
    std::uint16_t SystemLanguageId() const override { return 0x0409; }
    QString TempPath() const override { return m_folder; }

private:
    QString m_folder;
};

}  // namespace ps::test
