#pragma once
// Application: the app object the host drives. The game derives from it; constructing one
// registers it as the instance, and the host calls the three lifecycle hooks on the main thread.
namespace bk {

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* getInstance();

    // Configures the engine and runs the first scene; false aborts the launch.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
};

}  // namespace bk
