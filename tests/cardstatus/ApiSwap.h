// Replaces device-API pointers for one test and puts the old ones back.
#pragma once

#include <utility>
#include <vector>
#include <functional>

class ApiSwap
{
public:
    template <class P>
    void Set(P& pointer, P fake)
    {
        P saved = pointer;
        m_restore.push_back([&pointer, saved] { pointer = saved; });
        pointer = fake;
    }
    ~ApiSwap()
    {
        for (auto it = m_restore.rbegin(); it != m_restore.rend(); ++it)
            (*it)();
    }

private:
    std::vector<std::function<void()>> m_restore;
};
