#tag Class
Protected Class App
Inherits DesktopApplication
	#tag Event
		Sub Opening()
		  // Restore the last window size before anything is shown
		  Preferences.Load
		  If Preferences.FirstRun Then
		    ShowWelcome
		  End If
		End Sub
	#tag EndEvent

	#tag Method, Flags = &h0
		Sub ShowWelcome()
		  ' A short welcome on the very first start
		  Var w As New WelcomeWindow
		  w.Show
		End Sub
	#tag EndMethod

End Class
#tag EndClass
