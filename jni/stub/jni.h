#pragma once
// Desktop stand-in: the entry point only passes the environment pointer along.
typedef struct JNIEnvStub JNIEnv;
