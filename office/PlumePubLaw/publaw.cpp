/*
 * Registers the publisher form that Publishers::law() describes.
 */
#include "office/PubFrame/frmpublisher.h"

void registerPlumePubLaw()
{
    registerPublisher(Publishers::law());
}
