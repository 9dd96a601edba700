package com.horde.test;

import com.horde.host.GameBridge;

/**
 * A stand-in host app for the JNI host's tests. Every call is answered with a callback to the
 * object "Recorder" naming the call and its argument, so a test reads back what reached Java;
 * the rewarded video answers as the phone's host does.
 */
public class TestActivity {
  public static TestActivity currentActivity = new TestActivity();

  private static void record(String call) {
    GameBridge.sendMessage("Recorder", "record", call);
  }

  public static void TableScreenAd() {
    record("TableScreenAd()");
  }

  public static void TableScreenAd(String tag) {
    record("TableScreenAd(" + tag + ")");
  }

  public static void ShowVideoAD(String id) {
    record("ShowVideoAD(" + id + ")");
    if (id.equals("1")) GameBridge.sendMessage("UIData", "MainAddCoinJava", "");
  }

  /** Sends the text back unchanged: the round trip of a text through both conversions. */
  public static void Echo(String text) {
    GameBridge.sendMessage("Recorder", "record", text);
  }

  /** Answers from a thread of its own, as a host's ad provider does. */
  public static void AnswerFromThread(String text) throws InterruptedException {
    Thread t = new Thread(() -> GameBridge.sendMessage("Recorder", "record", text));
    t.start();
    t.join();
  }

  /** A null text arrives as an empty one. */
  public static void SendNull() {
    GameBridge.sendMessage("Recorder", "record", null);
  }

  public static void Fail() {
    throw new IllegalStateException("no advertisement ready");
  }

  /** Not static: unreachable as a host method. */
  public void NotStatic() {}

  /** Returns something: not a host method either. */
  public static int Count() {
    return 1;
  }
}

/** An entry class whose host has not made its activity yet. */
class NoActivityYet {
  public static Object currentActivity = null;
}

/** An entry class whose activity field belongs to each object, not the class. */
class InstanceActivity {
  public Object currentActivity = new Object();
}

/** An entry class whose activity field is hidden. */
class PrivateActivity {
  private static Object currentActivity = new Object();
}

/** An entry class whose activity field holds a number. */
class NumberActivity {
  public static int currentActivity = 7;
}

/** An entry class whose activity comes from a package-private class of its own. */
class HiddenActivity {
  public static Object currentActivity = new HiddenActivity();

  public static void Ping() {
    GameBridge.sendMessage("Recorder", "record", "Ping()");
  }
}

/** A bridge class without the native method: callbacks cannot be registered on it. */
class NotABridge {
  public static void sendMessage(String object, String method, String arg) {}
}
