#include "comms/SerialStackProvider.h"
#include "service/CommStack.h"

namespace {
// The provider bound to the communication stack.
SerialStackProvider* linkProvider = nullptr;
} // namespace

int setupLink(const LinkConfig& config) {
    auto* provider = new SerialStackProvider(config, idleHook, serviceCommand());
    if (CommStack::bind(provider) != nullptr) {
        // The running stack keeps its own provider; this one was never used.
        delete provider;
        return 0;
    }
    // Replaced while stopped, so the old provider holds no modules.
    delete linkProvider;
    linkProvider = provider;
    return 0;
}
