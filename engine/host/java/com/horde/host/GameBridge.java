package com.horde.host;

/**
 * The way back from the host app into the game. The game registers {@link #sendMessage} when its
 * JNI host starts; until then a call throws UnsatisfiedLinkError.
 */
public final class GameBridge {
  private GameBridge() {}

  /**
   * Queues a callback for the game: the operation {@code method} of the scene object named
   * {@code object}, with one text argument (empty when the operation takes none). It is delivered
   * between two frames on the game's main thread; any thread may call this.
   */
  public static native void sendMessage(String object, String method, String arg);
}
