/*
 * Registers the publisher window with the message spec, through registerPublisher.
 */
#include "office/PubFrame/frmpublisher.h"

void registerPlumePubMessage()
{
    registerPublisher(Publishers::message());
}
