#pragma once

#include "IColorSettings.h"
#include "IFftSettings.h"
#include "IRangeSettings.h"

/** Every spectrum setting behind one pointer, for the preference panel and the settings store. */
struct ISpectrumDisplaySettings : public IRangeSettings,
                                  public IColorSettings,
                                  public IFftSettings
{
};
