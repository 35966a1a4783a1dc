#pragma once

// One exchange with a printer at a time. A window that waits for the printer keeps processing
// events, so without a guard a click during the wait could start a second exchange inside the
// first (a second page switch, a second reader on the same USB device). The scope marks the
// exchange in the process-wide state and asks the user interface to ignore input until the
// outermost scope ends; scopes nest, so a handler that calls another guarded step keeps working.

namespace ps {

struct AppContext;

class ExchangeScope {
public:
    explicit ExchangeScope(AppContext& context);
    ~ExchangeScope();
    ExchangeScope(const ExchangeScope&) = delete;
    ExchangeScope& operator=(const ExchangeScope&) = delete;

private:
    AppContext& m_context;
};

// True while an exchange runs: a timer or a handler reached through event processing during
// the wait leaves its work for later.
bool ExchangeInProgress(const AppContext& context);

}  // namespace ps
