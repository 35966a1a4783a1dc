#pragma once

// A system library loaded on first use instead of at start: the windowless run modes and the
// emulated printer never need CUPS or libusb, and the libraries they pull in (TLS, Kerberos,
// Avahi, udev) would otherwise be mapped and relocated at every start.

#include <QLibrary>
#include <QString>

namespace ps {

// Sets slot to the library's function of that name; false when the library lacks it.
template <typename Function>
bool ResolveFunction(QLibrary& library, const char* name, Function*& slot) {
    slot = reinterpret_cast<Function*>(library.resolve(name));
    return slot != nullptr;
}

// What the user reads when a library the package depends on cannot be loaded.
inline QString LibraryLoadError(const QLibrary& library) {
    return QStringLiteral("%1 cannot be loaded: %2").arg(library.fileName(), library.errorString());
}

// A library's calls once loaded, or why it could not be.
template <class Calls>
struct LoadedCalls {
    Calls calls;
    QString error;  // empty when every call was found
};

// Loads the library and fills its calls with resolve(library, calls), which says whether it found
// every one. A loaded QLibrary stays loaded when the object goes.
template <class Calls, class Resolve>
LoadedCalls<Calls> LoadCalls(const QString& name, int version, Resolve resolve) {
    LoadedCalls<Calls> loaded;
    QLibrary library(name, version);
    if (!library.load() || !resolve(library, loaded.calls)) loaded.error = LibraryLoadError(library);
    return loaded;
}

}  // namespace ps
