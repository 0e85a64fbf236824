// Native entry point of the mobile app: the Android glue calls it when the library loads.
#include <android/log.h>
#include <jni.h>

#include "AppDelegate.h"

#define LOG_TAG "main"
#define LOGD(...) __android_log_print(ANDROID_LOG_DEBUG, LOG_TAG, __VA_ARGS__)

extern "C" void bk_android_app_init(JNIEnv* env) {
    (void)env;
    LOGD("bk_android_app_init");
    // Registers itself as the application instance and lives as long as the process.
    static AppDelegate* app = new AppDelegate();
    (void)app;
}
