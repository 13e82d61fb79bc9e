#include "controls/BrowserPaneHost.h"

namespace {
BrowserPaneFactory& Factory() {
    static BrowserPaneFactory factory;
    return factory;
}
}  // namespace

void SetBrowserPaneFactory(BrowserPaneFactory factory) {
    Factory() = std::move(factory);
}

const BrowserPaneFactory& GetBrowserPaneFactory() {
    return Factory();
}
