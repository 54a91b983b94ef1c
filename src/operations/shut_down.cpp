#include "operations/shut_down.h"

#include "operations/context.h"
#include "operations/cyclic_polling.h"
#include "operations/reply_handler.h"

void ShutDown(Context& c)
{
    StopPolling(c);
    ConcludeAwaitedReply(c);
    c.MSComm1.setPortOpen(false);
}
