# Build glue of the mobile app's native library (ndk-build). The desktop build compiles
# main.cpp against the stand-ins in stub/ instead.
LOCAL_PATH := $(call my-dir)

include $(CLEAR_VARS)
LOCAL_MODULE := brakkel_shared
LOCAL_MODULE_FILENAME := libbrakkel
LOCAL_SRC_FILES := main.cpp \
                   $(wildcard $(LOCAL_PATH)/../Classes/*.cpp) \
                   $(wildcard $(LOCAL_PATH)/../engine/src/*.cpp)
LOCAL_C_INCLUDES := $(LOCAL_PATH)/../Classes $(LOCAL_PATH)/../engine/include $(LOCAL_PATH)/../engine/src
LOCAL_CPPFLAGS := -std=c++17 -Wall -Wextra -Werror
LOCAL_LDLIBS := -llog -landroid -lEGL -lGLESv2
include $(BUILD_SHARED_LIBRARY)
