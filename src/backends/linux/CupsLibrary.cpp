/*
 * Fills one table of libcups functions on the first request and gives every caller the same table.
 * Cups runs the loader a single time; the resolver must find each function, since a table with a
 * gap is reported as a load error and never handed out. Callers can thus use any member without a
 * null check once they hold the pointer.
 */
#include "backends/linux/CupsLibrary.h"

#include "backends/linux/LazyLibrary.h"

#include <QLibrary>

namespace ps {

namespace {

// Whether every call of the CUPS backend was found.
bool ResolveCups(QLibrary& library, CupsCalls& c) {
    // The chain stops at the first function that is missing and leaves the later slots null. A
    // member added to CupsCalls needs its own entry here, or it stays null with no error.
    return ResolveFunction(library, "cupsCancelJob2", c.cupsCancelJob2) &&
           ResolveFunction(library, "cupsDoRequest", c.cupsDoRequest) &&
           ResolveFunction(library, "cupsEncryption", c.cupsEncryption) &&
           ResolveFunction(library, "cupsFinishDocument", c.cupsFinishDocument) &&
           ResolveFunction(library, "cupsFreeJobs", c.cupsFreeJobs) &&
           ResolveFunction(library, "cupsGetJobs2", c.cupsGetJobs2) &&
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
           ResolveFunction(library, "ippAddStrings", c.ippAddStrings) &&
           ResolveFunction(library, "ippDelete", c.ippDelete) &&
           ResolveFunction(library, "ippFindAttribute", c.ippFindAttribute) &&
           ResolveFunction(library, "ippFirstAttribute", c.ippFirstAttribute) &&
           ResolveFunction(library, "ippGetGroupTag", c.ippGetGroupTag) &&
           ResolveFunction(library, "ippGetInteger", c.ippGetInteger) &&
           ResolveFunction(library, "ippGetName", c.ippGetName) &&
           ResolveFunction(library, "ippGetString", c.ippGetString) &&
           ResolveFunction(library, "ippNewRequest", c.ippNewRequest) &&
           ResolveFunction(library, "ippNextAttribute", c.ippNextAttribute) &&
           ResolveFunction(library, "ippPort", c.ippPort);
}

}  // namespace

const CupsCalls* Cups(QString* error) {
    // A failure is kept like a success: installing libcups later helps only after a restart.
    static const LoadedCalls<CupsCalls> loaded = LoadCalls<CupsCalls>(QStringLiteral("cups"), 2, ResolveCups);
    if (!loaded.error.isEmpty()) {
        if (error) *error = loaded.error;
        return nullptr;
    }
    // Points into the static, so callers never free it and may keep it.
    return &loaded.calls;
}

}  // namespace ps
