/*
 * Counts nested scopes in the context's exchangeDepth and calls the user interface only when the
 * count leaves 0 or returns to it.
 */
#include "comm/ExchangeScope.h"

#include "comm/AppContext.h"
#include "platform/Ui.h"

namespace ps {

ExchangeScope::ExchangeScope(AppContext& context) : m_context(context) {
    if (m_context.exchangeDepth++ == 0) m_context.ui.BeginExchange();
}

ExchangeScope::~ExchangeScope() {
    if (--m_context.exchangeDepth == 0) m_context.ui.EndExchange();
}

bool ExchangeInProgress(const AppContext& context) {
    return context.exchangeDepth > 0;
}

}  // namespace ps
