/*
 * Registers the publish form that the business information specification describes.
 */
#include "network/NetPublishForm/netpublishform.h"

void registerPlumeNetBizInfo()
{
    registerPublishForm(PublishSpecs::businessInfo());
}
