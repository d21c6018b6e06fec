/*
 * Registers the publisher window with the memo's spec, through registerPublisher.
 */
#include "office/PubFrame/frmpublisher.h"

void registerPlumePubMemo()
{
    registerPublisher(Publishers::memo());
}
