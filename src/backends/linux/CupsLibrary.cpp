#include "backends/linux/CupsLibrary.h"

#include "backends/linux/LazyLibrary.h"

#include <QLibrary>

#include <optional>

namespace ps {

namespace {

struct LoadedCups {
    CupsCalls calls;
    QString error;  // empty when every call was found
};

LoadedCups Load() {
    LoadedCups loaded;
    QLibrary library(QStringLiteral("cups"), 2);
    if (!library.load()) {
        loaded.error = LibraryLoadError(library);
        return loaded;
    }
    CupsCalls& c = loaded.calls;
    const bool complete =
        ResolveFunction(library, "cupsCancelJob2", c.cupsCancelJob2) &&
        ResolveFunction(library, "cupsDoRequest", c.cupsDoRequest) &&
        ResolveFunction(library, "cupsEncryption", c.cupsEncryption) &&
        ResolveFunction(library, "cupsFinishDocument", c.cupsFinishDocument) &&
        ResolveFunction(library, "cupsFreeDests", c.cupsFreeDests) &&
        ResolveFunction(library, "cupsFreeJobs", c.cupsFreeJobs) &&
        ResolveFunction(library, "cupsGetDest", c.cupsGetDest) &&
        ResolveFunction(library, "cupsGetDests2", c.cupsGetDests2) &&
        ResolveFunction(library, "cupsGetJobs2", c.cupsGetJobs2) &&
        ResolveFunction(library, "cupsGetOption", c.cupsGetOption) &&
        ResolveFunction(library, "cupsLastError", c.cupsLastError) &&
        ResolveFunction(library, "cupsLastErrorString", c.cupsLastErrorString) &&
        ResolveFunction(library, "cupsServer", c.cupsServer) &&
        ResolveFunction(library, "cupsStartDocument", c.cupsStartDocument) &&
        ResolveFunction(library, "cupsUser", c.cupsUser) &&
        ResolveFunction(library, "cupsWriteRequestData", c.cupsWriteRequestData) &&
        ResolveFunction(library, "httpAssembleURIf", c.httpAssembleURIf) &&
        ResolveFunction(library, "httpClose", c.httpClose) &&
        ResolveFunction(library, "httpConnect2", c.httpConnect2) &&
        ResolveFunction(library, "httpSetTimeout", c.httpSetTimeout) &&
        ResolveFunction(library, "ippAddString", c.ippAddString) &&
        ResolveFunction(library, "ippDelete", c.ippDelete) &&
        ResolveFunction(library, "ippFindAttribute", c.ippFindAttribute) &&
        ResolveFunction(library, "ippGetInteger", c.ippGetInteger) &&
        ResolveFunction(library, "ippNewRequest", c.ippNewRequest) &&
        ResolveFunction(library, "ippPort", c.ippPort);
    if (!complete)
        loaded.error = LibraryLoadError(library);
    return loaded;  // a loaded QLibrary stays loaded when the object goes
}

}  // namespace

const CupsCalls* Cups(QString* error) {
    static const LoadedCups loaded = Load();
    if (!loaded.error.isEmpty()) {
        if (error)
            *error = loaded.error;
        return nullptr;
    }
    return &loaded.calls;
}

}  // namespace ps
