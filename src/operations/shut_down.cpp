/*
 * Ends a run: polling stops first, then the port closes.
 */
#include "operations/shut_down.h"

#include "operations/context.h"
#include "operations/cyclic_polling.h"

void ShutDown(Context& c)
{
    StopPolling(c);
    c.exchange.ClosePort();
}
