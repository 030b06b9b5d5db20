// One component's image loads: a copy of its description, the component, and the textures loaded for its slots
// until they are put into the component. Made by ZanUIComponentFactory::createComponent, deleted once run.
#pragma once

#include "framework/ui/ZanUIComponentDesc.h"

#include <vector>

class ZanUIComponent;
class ZanUIComponentFactory;
class ZanUITexture;

struct ZanUIComponentRequest {
    ZanUIComponentRequest(const ZanUIComponentDesc& desc, ZanUIComponent* component, ZanUIComponentFactory* factory)
        : desc(desc)
        , component(component)
        , factory(factory)
    {
    }
    // Gives back the textures that were not put into the component.
    ~ZanUIComponentRequest() { releaseTextures(); }
    ZanUIComponentRequest(const ZanUIComponentRequest&) = delete;
    ZanUIComponentRequest& operator=(const ZanUIComponentRequest&) = delete;

    void releaseTextures();
    // The loaded texture of a slot, taken out of the request (the caller has its reference), or null.
    ZanUITexture* takeTexture(size_t slot);

    ZanUIComponentDesc desc;
    ZanUIComponent* component;
    ZanUIComponentFactory* factory;
    // The texture flags of the kinds that take them from the description's parameter, read when the request
    // was made (the parameter may point into the caller's stack).
    UINT parameterFlags = 0;
    // Its textures go to the UI thread (a background request).
    bool handOver = false;
    // Each entry one reference in the texture cache; null for a slot that is empty or failed to load.
    std::vector<ZanUITexture*> textures;
};
