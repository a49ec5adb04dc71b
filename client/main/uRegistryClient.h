// The login wizard's road to the server-name registry: the exchange itself
// lives with the transport, shared with the server's registration.
#pragma once
#include "platform/remote/RegistryClient.h"
