#include "runtime/document/runhost.h"

RunHost::~RunHost() = default;
