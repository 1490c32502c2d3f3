/*
 * Checks one analytics record and hands it to the event queue, so that the reply does not wait for
 * the write.
 */
#include "server/handlers/EventHandler.h"

#include "server/Reply.h"
#include "server/RequestReader.h"

namespace tilvo::server {

namespace {
// The same bound as for a result's scoreAt in ScoreHandler.
constexpr int64_t MAX_TICKS = 3155378975999999999LL;
}

void EventHandler::Post(const ServiceContext& ctx, const Request& req, Response& res) {
    if (!ctx.EventLimiter.Allow(req.remote_addr)) return Reply::Fail(res, "RATE-ELIMIT", "too many events; try again later");
    RequestReader body(req.body);
    EventRecord event;
    event.Time = body.Integer("Time", 0, MAX_TICKS);
    event.Name = body.String("Name", 64);
    event.User = body.String("User", 128);
    event.Data = body.String("Data", 4096);
    if (body.Ok() && event.Name.empty()) body.Fail("REQ-EFIELD", "Name is empty");
    if (!body.Ok()) return Reply::Fail(res, body.Code(), body.Message());
    // The server's own clock, kept beside the Time the client claims.
    event.ReceivedAt = ServiceContext::NowSeconds();
    // A full queue drops the record and tells the client; `event` has been moved from and must not
    // be used afterwards.
    if (!ctx.Events.Submit(std::move(event))) return Reply::Fail(res, "EVENT-EBUSY", "event queue is full; try again later");
    Reply::Ok(res);
}

}  // namespace tilvo::server
