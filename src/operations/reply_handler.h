#pragma once
struct Context;

// OnComm of the serial control: for a receive event shows the reply, judged
// against the last request, and hands it on by the kind of that request; the
// end of a wait without a byte is judged no-reply; a lost device shows the
// link down. Other events of the control are not replies.
void ReplyHandler(Context& c);

// While a reply is still awaited: judges what has come of it so far (cut
// short, no reply, ...) and shows and announces it as a reply, so that the
// next request's discard throws nothing away unjudged.
void ConcludeAwaitedReply(Context& c);
