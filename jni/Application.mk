APP_STL := c++_static
APP_ABI := arm64-v8a armeabi-v7a
APP_PLATFORM := android-21
