#include "runtime/previewservice.h"

PreviewService::~PreviewService() = default;
