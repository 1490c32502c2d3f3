#include "engine/net/WebRequest.h"

namespace tilvo::engine {

void WebRequest::Cancel() {
    if (IsDone()) return;
    _result = WebResult::Cancelled;
    _error = "Request cancelled";
}

}  // namespace tilvo::engine
