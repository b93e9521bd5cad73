#include "runtime/document/previewservice.h"

PreviewService::~PreviewService() = default;
