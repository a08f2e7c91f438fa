/*
 * Logs the device's construction and destruction in the shared call log, in order with other
 * logged calls.
 */
#include "support/RecordingCDAudioDevice.h"

#include "support/CallLog.h"

KM_DEFINE_CLASS(KcRecordingCDAudioDevice, KiCDAudioDevice);

KcRecordingCDAudioDevice::KcRecordingCDAudioDevice()
{
    KcCallLog::Add("cdaudio.Create");
}

KcRecordingCDAudioDevice::~KcRecordingCDAudioDevice()
{
    KcCallLog::Add("cdaudio.Destroy");
}
