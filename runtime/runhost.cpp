#include "runtime/runhost.h"

RunHost::~RunHost() = default;
