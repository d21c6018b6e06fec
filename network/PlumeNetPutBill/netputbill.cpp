/*
 * Registers the publish window set up with the advertisement specification.
 */
#include "network/NetPublishForm/netpublishform.h"

void registerPlumeNetPutBill()
{
    registerPublishForm(PublishSpecs::advertisement());
}
